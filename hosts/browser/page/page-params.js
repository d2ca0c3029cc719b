// SPDX-License-Identifier: GPL-2.0-or-later
// The page's URL parameters, each with what it may hold. A link is anything anyone can write:
// every value is bounded here before the module sees it, and a value out of bounds stops the
// page with one line saying which parameter and what it takes. Parameters the page does not
// know are left alone.
//   program=title|setup|installed  keys=SCRIPT (as --keys)  speed=FACTOR|max  machine=KEY=VALUE,...
//   env=NAME=VALUE (repeatable)    clock=real|modelled|paced  gentle=1|0 (gentle flashes)
//   embed=1 (only the screen)      square=1 (whole scale)  mute=1   lang=en|de
'use strict';

window.vornakeParams = (() => {
  // The same figures as the module's (browser_main.cpp), which checks them again.
  const limits = { keys: 16384, speed: 32, machine: 512, env: 1024, envCount: 32, snapshots: 32 };
  // A fixed table: a name is looked up as an own entry, never through an object's prototype.
  const programs = new Map([['title', 'title'], ['setup', 'setup'], ['installed', 'installed']]);
  const choices = {
    program: [...programs.keys()], clock: ['real', 'modelled', 'paced'], gentle: ['1', '0'], embed: ['1', '0'],
    square: ['1', '0'], mute: ['1', '0'], lang: ['en', 'de'],
  };
  const lengths = { keys: limits.keys, speed: limits.speed, machine: limits.machine };

  // Distinct names of the key script's snap: tokens (the prefix in any case, as the module).
  function snapshotNames(keys) {
    const names = new Set();
    for (const token of keys.split(/\s+/)) if (/^snap:/i.test(token)) names.add(token.slice(5));
    return names.size;
  }

  // {values, error}: values holds every known parameter (the last one given counts, env is a
  // list); error is the first refusal, in English (the module's messages are English too).
  function read(search) {
    const params = new URLSearchParams(search);
    const values = { env: params.getAll('env') };
    for (const name of [...Object.keys(choices), ...Object.keys(lengths)]) {
      const all = params.getAll(name);
      values[name] = all.length ? all[all.length - 1] : null;
    }
    for (const [name, allowed] of Object.entries(choices)) {
      const v = values[name];
      if (v !== null && !allowed.includes(v))
        return { values, error: `${name} is ${JSON.stringify(v.length > 40 ? v.slice(0, 40) + '…' : v)}; it takes ${allowed.join(', ')}` };
    }
    for (const [name, most] of Object.entries(lengths)) {
      const v = values[name];
      if (v !== null && v.length > most) return { values, error: `${name} is ${v.length} characters long; the page takes at most ${most}` };
    }
    if (values.env.length > limits.envCount)
      return { values, error: `env is given ${values.env.length} times; the page takes at most ${limits.envCount}` };
    const long = values.env.find((e) => e.length > limits.env);
    if (long !== undefined) return { values, error: `an env value is ${long.length} characters long; the page takes at most ${limits.env}` };
    if (values.keys !== null) {
      const n = snapshotNames(values.keys);
      if (n > limits.snapshots) return { values, error: `keys take ${n} differently named snapshots; the page keeps at most ${limits.snapshots}` };
    }
    return { values, error: null };
  }

  return { read, limits, program: (name) => (programs.has(name) ? programs.get(name) : null) };
})();
