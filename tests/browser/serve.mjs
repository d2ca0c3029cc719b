// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny static file server on 127.0.0.1 for the tests: the page's folder, and pages the
// tests add (by path) for things such as an embedding site.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png', '.css': 'text/css',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
};

export async function serve(root, extra = {}) {
  // Links as long as a browser sends them (the page's hostile-parameter tests send 256 KB).
  const server = createServer({ maxHeaderSize: 4 << 20 }, async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    try {
      let body = extra[path];
      if (body === undefined) {
        const file = normalize(join(root, path === '/' ? 'index.html' : path));
        if (!file.startsWith(normalize(root))) throw new Error('outside');
        body = await readFile(file);
      }
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}
