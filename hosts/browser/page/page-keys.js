// SPDX-License-Identifier: GPL-2.0-or-later
// Keys without a physical keyboard: the on-screen key panel with the keys the running program
// can use, and the system's own keyboard through a focused input. Both hand a key over as a
// KeyboardEvent would describe it (its `key` and `code`), so it goes through the module's key
// table and reaches the program as the same BIOS codes as a physical key.
'use strict';

window.vornakeKeys = (() => {
  const letters = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'];
  // label: the button's text and accessible name; key and code: as a KeyboardEvent has them.
  const named = {
    Enter: { key: 'Enter', code: 'Enter' }, Esc: { key: 'Escape', code: 'Escape' },
    Backspace: { key: 'Backspace', code: 'Backspace' }, Space: { key: ' ', code: 'Space' },
  };
  function describe(label) {
    if (named[label]) return { label, ...named[label] };
    if (/^[0-9]$/.test(label)) return { label, key: label, code: 'Digit' + label };
    return { label, key: label, code: 'Key' + label };
  }
  // The keys each program asks for: setup's menu (1, 2), the drive letters and J/N among
  // A-Z, and the keys of a line; the title goes on at any key.
  const panels = {
    setup: [['1', '2', 'Enter', 'Esc', 'Backspace'], letters],
    title: [['Space', 'Enter', 'Esc']],
  };
  panels.installed = panels.title;

  // Fills `panel` with the buttons for `program`; `press(key, code)` gets each tap.
  function build(panel, program, press) {
    panel.replaceChildren();
    for (const row of panels[program] || []) {
      const group = document.createElement('div');
      group.className = row === letters ? 'keys letters' : 'keys';
      for (const k of row.map(describe)) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'key' + (k.label.length > 1 ? ' wide' : '');
        b.textContent = k.label;
        b.dataset.key = k.key;
        // A tap must not take the focus from the screen (nor bring up the system keyboard).
        b.addEventListener('pointerdown', (e) => e.preventDefault());
        b.addEventListener('click', () => press(k.key, k.code));
        group.append(b);
      }
      panel.append(group);
    }
  }

  // The system keyboard: characters typed into `input` (ä ö ü ß as any other) and its
  // Enter, Backspace and Esc go to `press`; the input itself stays empty.
  function attachKeyboard(input, press) {
    input.addEventListener('beforeinput', (e) => {
      e.preventDefault();
      if (e.inputType === 'deleteContentBackward') press('Backspace', 'Backspace');
      else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') press('Enter', 'Enter');
      else if (e.data) for (const ch of e.data) press(ch, '');
    });
    input.addEventListener('keydown', (e) => {
      const k = named[e.key === 'Escape' ? 'Esc' : e.key];
      if (!k || e.key === ' ') return;
      e.preventDefault();
      press(k.key, k.code);
    });
    input.addEventListener('input', () => { input.value = ''; });
  }

  return { build, attachKeyboard, programs: Object.keys(panels) };
})();
