// SPDX-License-Identifier: GPL-2.0-or-later
// "Save keys" and "Share this run": the key script of the run, as --record-keys writes it (every
// key the program took with the machine time of the poll that took it), which the module keeps
// for a run on the paced or the modelled clock. "Save keys" downloads it as a file that the
// native programs replay with --keys=@FILE; "Share this run" makes a link that replays the run
// in another browser, the script in its keys parameter (comments left out, within the page's
// bound), with the machine, the environment and the gentle flashes of this run.
'use strict';

(() => {
  const controls = window.vornakeControls;
  if (!controls) return;
  Object.assign(window.vornakeWords.en, {
    saveKeys: 'Save keys',
    shareRun: 'Share this run',
    noRecord: 'No keys to save: this run follows the page\'s clock (clock=real), which no key script replays.',
    noRun: 'Start a program first: its keys are recorded as it runs.',
    keysSaved: 'Keys saved as {file}; the native programs replay them with --keys=@{file}.',
    linkMade: 'This link replays the run: {link}',
    linkCopied: 'This link replays the run (copied): {link}',
    linkTooLong: 'The run\'s keys take {length} characters, more than the {most} a link may carry; save them instead.',
  });
  Object.assign(window.vornakeWords.de, {
    saveKeys: 'Tasten speichern',
    shareRun: 'Lauf teilen',
    noRecord: 'Keine Tasten zu speichern: dieser Lauf folgt der Uhr der Seite (clock=real), die kein Tastenskript wiederholt.',
    noRun: 'Zuerst ein Programm starten: seine Tasten werden aufgezeichnet, während es läuft.',
    keysSaved: 'Tasten als {file} gespeichert; die nativen Programme spielen sie mit --keys=@{file} ab.',
    linkMade: 'Dieser Link spielt den Lauf ab: {link}',
    linkCopied: 'Dieser Link spielt den Lauf ab (kopiert): {link}',
    linkTooLong: 'Die Tasten des Laufs sind {length} Zeichen lang, mehr als die {most}, die ein Link tragen darf; bitte speichern.',
  });
  const { say, word } = controls;
  const page = window.vornake;

  // The program of the run going on or the last one, and its record ('' when none).
  function program() { return page.running || (page.ended && page.ended.status !== null ? page.ended.program : null); }
  function record() {
    const m = window.vornakeModule;
    return m ? m.UTF8ToString(m._vornake_recorded_keys()) : '';
  }
  // The record without its comments, its tokens on one line.
  function compact(text) {
    return text.split(/\r?\n/).map((line) => line.replace(/(^|\s)#.*$/, '')).join(' ').trim().split(/\s+/).filter(Boolean).join(' ');
  }
  function recordOrSay() {
    if (!program()) { say(word('noRun'), true); return null; }
    const text = record();
    if (!text) say(word('noRecord'), true);
    return text || null;
  }

  function saveKeys() {
    const text = recordOrSay();
    if (!text) return;
    const file = program() + '.keys';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = file;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(word('keysSaved', { file }));
  }

  async function shareRun() {
    const text = recordOrSay();
    if (!text) return;
    const keys = compact(text);
    const most = window.vornakeParams.limits.keys;
    if (keys.length > most) { say(word('linkTooLong', { length: keys.length, most }), true); return; }
    const here = new URLSearchParams(location.search);
    const next = new URLSearchParams();
    next.set('program', program());
    next.set('keys', keys);
    // What else made the run what it was; the gentle flashes as this page showed them.
    if (here.get('machine')) next.set('machine', here.get('machine'));
    for (const env of here.getAll('env')) next.append('env', env);
    if (!/(^|\s)clock:paced(\s|$)/i.test(keys)) next.set('clock', 'modelled');
    next.set('gentle', page.gentle ? '1' : '0');
    const link = location.origin + location.pathname + '?' + next.toString();
    page.sharedLink = link;
    let copied = false;
    try {
      if (navigator.clipboard) { await navigator.clipboard.writeText(link); copied = true; }
    } catch (e) {
      copied = false;  // no permission: the link is still shown
    }
    say(word(copied ? 'linkCopied' : 'linkMade', { link }));
  }

  controls.add({ id: 'save-keys', words: 'saveKeys', secondary: true, action: saveKeys });
  controls.add({ id: 'share-run', words: 'shareRun', secondary: true, action: shareRun });
})();
