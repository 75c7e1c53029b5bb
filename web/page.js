// The page's outer layer: it reads the picked roster, hands its bytes and a
// second to the dealer (the program's own dealing steps, compiled to
// WebAssembly), and shows what comes back: the exit code, the messages,
// the header and the group files, each offered for download with its exact
// bytes. Nothing is sent anywhere.
'use strict';

(function () {
  const exitMeanings = {
    0: 'completed: every group file is ready',
    1: 'the roster cannot be opened',
    2: 'the roster or the second was refused: the message says why',
    3: 'a group file could not be written in full',
  };
  const groupNames = 'ABCDEFGHIJKLMNOP';

  const rosterInput = document.getElementById('roster');
  const secondInput = document.getElementById('second');
  const dealForm = document.getElementById('deal-form');
  const status = document.getElementById('status');
  const outcome = document.getElementById('outcome');

  let dealer = null;        // the WebAssembly module, once it is set up
  let roster = null;        // the picked roster's bytes
  let rosterSha256 = '';    // their SHA-256 in hexadecimal, or why it is missing
  let downloadUrls = [];    // object URLs of the current downloads, revoked on the next deal
  let pendingLinks = new Map();  // download links still without an address, with their contents

  // Windows-1252's characters for the bytes 0x80 to 0x9F; the bytes it
  // leaves undefined stand for the control characters of the same number.
  const windows1252 = [
    0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
    0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
  ];

  const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  const utf8Encoder = new TextEncoder();

  // The length of the valid UTF-8 sequence at bytes[at], or 0 when there is
  // none: no overlong forms, no surrogates, nothing past U+10FFFF.
  function utf8SequenceAt(bytes, at) {
    const first = bytes[at];
    if (first < 0x80) return 1;
    let length;
    let low = 0x80;
    let high = 0xbf;
    if (first >= 0xc2 && first <= 0xdf) length = 2;
    else if (first >= 0xe0 && first <= 0xef) {
      length = 3;
      if (first === 0xe0) low = 0xa0;
      if (first === 0xed) high = 0x9f;
    } else if (first >= 0xf0 && first <= 0xf4) {
      length = 4;
      if (first === 0xf0) low = 0x90;
      if (first === 0xf4) high = 0x8f;
    } else return 0;
    if (at + length > bytes.length) return 0;
    for (let k = 1; k < length; ++k) {
      const next = bytes[at + k];
      if (next < (k === 1 ? low : 0x80) || next > (k === 1 ? high : 0xbf)) return 0;
    }
    return length;
  }

  // Text for showing bytes: UTF-8 where they are valid UTF-8, Windows-1252
  // byte by byte where they are not. Rosters come from editors of either
  // kind, and the group files keep their bytes as they are; only the
  // display needs a guess.
  function textForDisplay(bytes) {
    try {
      return strictUtf8.decode(bytes);  // the usual case, decoded natively
    } catch (notUtf8) {
      // decoded piece by piece below
    }
    const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
    let text = '';
    let at = 0;
    while (at < bytes.length) {
      let end = at;
      let length;
      while (end < bytes.length && (length = utf8SequenceAt(bytes, end)) > 0) end += length;
      text += utf8.decode(bytes.subarray(at, end));
      if (end < bytes.length) {
        const byte = bytes[end];
        text += String.fromCharCode(byte >= 0x80 && byte <= 0x9f ? windows1252[byte - 0x80] : byte);
        end += 1;
      }
      at = end;
    }
    return text;
  }

  function copyOut(pointer, length) {
    return dealer.HEAPU8.slice(pointer, pointer + length);
  }

  function copyIn(bytes, buffer) {
    if (buffer === 0) throw new Error('no memory for ' + bytes.length + ' bytes');
    dealer.HEAPU8.set(bytes, buffer);
  }

  // One deal of the picked roster at the second typed as `secondText`, as
  // `groupdeal --at SECOND` makes it: what it would exit with, print and
  // write. The dealer reads the text as the program reads the option, and
  // refuses what the program refuses, with the program's message.
  function deal(secondText) {
    const second = utf8Encoder.encode(secondText);
    copyIn(roster, dealer._groupdealRosterBuffer(roster.length));
    copyIn(second, dealer._groupdealSecondBuffer(second.length));
    const exitCode = dealer._groupdealDeal(roster.length, second.length);
    const seconds = dealer._groupdealDealtSecond();
    const groups = [];
    for (let g = 0; g < dealer._groupdealGroupCount(); ++g) {
      groups.push({
        name: groupNames[g] + '.txt',
        bytes: copyOut(dealer._groupdealGroupBytes(g), dealer._groupdealGroupLength(g)),
      });
    }
    const messages = textForDisplay(copyOut(dealer._groupdealMessages(), dealer._groupdealMessagesLength()));
    return {
      seconds: seconds < 0 ? null : seconds,
      exitCode,
      messages: messages === '' ? [] : messages.replace(/\n$/, '').split('\n'),
      header: dealer._groupdealHeaderRead()
        ? { entryCount: dealer._groupdealEntryCount(), groupSize: dealer._groupdealGroupSize() }
        : null,
      groups,
    };
  }

  // The SHA-256 of the roster's bytes, as sha256sum prints it, so that a
  // deal published with the hash can be checked against its roster. Web
  // Crypto has it only on a secure page, which a page opened from disk is.
  async function sha256Hex(bytes) {
    if (!(window.crypto && crypto.subtle)) {
      return 'not available: this browser computes it only on a page opened from disk or over https';
    }
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
  }

  function element(tag, text, attributes) {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    for (const name in attributes || {}) made.setAttribute(name, attributes[name]);
    return made;
  }

  // A link that downloads `name` with the bytes `makeBytes` returns. Making
  // a file's object URL costs the browser about a millisecond, and the zip
  // several, so none is made while the groups are put on screen: each link
  // gets its URL right after they are drawn, or on its first click if that
  // comes sooner (a click's download goes to the address the link has once
  // its click handlers have run).
  function downloadLink(name, makeBytes, text, type) {
    const link = element('a', text, { href: '#', download: name });
    link.addEventListener('click', () => giveAddress(link));
    pendingLinks.set(link, () => new Blob([makeBytes()], { type }));
    return link;
  }

  function giveAddress(link) {
    const makeBlob = pendingLinks.get(link);
    if (makeBlob === undefined) return;
    pendingLinks.delete(link);
    const url = URL.createObjectURL(makeBlob());
    downloadUrls.push(url);
    link.href = url;
  }

  // One link a task, so that a click or a key press in between is not kept
  // waiting for them all.
  function giveAddressesAfterDrawing() {
    const links = pendingLinks;
    function next() {
      const link = links.keys().next().value;
      if (link === undefined || links !== pendingLinks) return;
      giveAddress(link);
      setTimeout(next);
    }
    requestAnimationFrame(() => setTimeout(next));
  }

  function describeSecond(seconds) {
    const date = new Date(seconds * 1000);
    if (Number.isNaN(date.getTime())) return String(seconds);
    return seconds + ' (' + date.toISOString().replace('T', ' ').replace(/\.000Z$/, ' UTC') + ')';
  }

  function show(result) {
    for (const url of downloadUrls) URL.revokeObjectURL(url);
    downloadUrls = [];
    pendingLinks = new Map();

    document.getElementById('dealt-second').textContent =
      result.seconds === null ? 'none: the second was refused' : describeSecond(result.seconds);
    // Set only when they change, so a repeated deal lays out nothing more.
    const fingerprint = document.getElementById('roster-sha256');
    if (fingerprint.textContent !== rosterSha256) fingerprint.textContent = rosterSha256;
    if (result.seconds === null) secondInput.setAttribute('aria-invalid', 'true');
    else if (secondInput.hasAttribute('aria-invalid')) secondInput.removeAttribute('aria-invalid');
    document.getElementById('exit-code').textContent =
      result.exitCode + ' (' + (exitMeanings[result.exitCode] || 'unknown') + ')';
    document.getElementById('entry-count').textContent = result.header ? String(result.header.entryCount) : 'not read';
    document.getElementById('group-size').textContent = result.header ? String(result.header.groupSize) : 'not read';
    outcome.classList.toggle('refused', result.exitCode !== 0);

    const messages = document.getElementById('messages');
    messages.replaceChildren(...result.messages.map((line) => element('li', line)));
    messages.hidden = result.messages.length === 0;
    document.getElementById('no-messages').hidden = result.messages.length !== 0;

    // A group's card stays from one deal to the next, only its text and
    // link change: the browser then lays out again only the cards in view
    // (page.css has the others skipped until they are scrolled to).
    const shelf = document.getElementById('groups');
    result.groups.forEach((group, g) => {
      let card = shelf.children[g];
      if (card === undefined) {
        card = element('section', undefined, { class: 'group', 'aria-label': 'Group ' + group.name });
        card.append(element('h4', group.name), element('pre'), element('a'));
        shelf.append(card);
      }
      card.querySelector('pre').textContent = textForDisplay(group.bytes).replace(/\r\n/g, '\n');
      card.querySelector('a').replaceWith(downloadLink(group.name, () => group.bytes, 'Download ' + group.name, 'text/plain'));
    });
    while (shelf.children.length > result.groups.length) shelf.lastElementChild.remove();
    document.getElementById('no-groups').hidden = result.groups.length !== 0;

    const allGroups = document.getElementById('all-groups');
    allGroups.hidden = result.groups.length === 0;
    if (result.groups.length !== 0) {
      const members = {};
      for (const group of result.groups) members[group.name] = group.bytes;
      const link = downloadLink('groups.zip', () => fflate.zipSync(members), 'Download all group files as groups.zip',
        'application/zip');
      link.id = 'zip';
      allGroups.replaceChildren(link);
    }

    outcome.hidden = false;
    giveAddressesAfterDrawing();
    // Counts the deals shown, so that a script driving the page can tell a
    // new outcome from the last.
    outcome.dataset.deals = String(Number(outcome.dataset.deals || 0) + 1);
    status.textContent = result.exitCode === 0
      ? 'Dealt a roster of ' + result.header.entryCount + ' entries into ' + result.groups.length + ' group files at second ' +
        result.seconds + '.'
      : 'The ' + (result.seconds === null ? 'second' : 'roster') + ' was refused (exit code ' + result.exitCode + '): ' +
        result.messages.join(' ');
  }

  // The second to deal at, as text: the field's, or the current second
  // when the field is empty. The dealer alone decides whether it is one.
  function chosenSecond() {
    const typed = secondInput.value;
    return typed === '' ? String(Math.floor(Date.now() / 1000)) : typed;
  }

  function dealAndShow() {
    if (roster === null) {
      status.textContent = 'Choose a roster file first.';
      return;
    }
    if (dealer === null) {
      status.textContent = 'The dealer is still loading; it deals as soon as it is ready.';
      return;
    }
    show(deal(chosenSecond()));
  }

  async function takeRoster(file) {
    if (!file) return;
    status.textContent = 'Reading ' + file.name + '…';
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      rosterSha256 = await sha256Hex(bytes);
      roster = bytes;
    } catch (error) {
      roster = null;
      status.textContent = file.name + ' cannot be read: ' + error.message;
      return;
    }
    dealAndShow();
  }

  rosterInput.addEventListener('change', () => takeRoster(rosterInput.files[0]));
  dealForm.addEventListener('submit', (event) => {
    event.preventDefault();
    dealAndShow();
  });

  // A file dropped anywhere on the page is the roster.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    takeRoster(event.dataTransfer.files[0]);
  });

  // The module compiles its WebAssembly at once, without fetching it, and
  // the options object becomes the module once its runtime is up.
  new Promise((resolve, reject) => {
    const options = {
      onRuntimeInitialized: () => resolve(options),
      onAbort: (reason) => reject(new Error(String(reason))),
    };
    createGroupdeal(options);
  }).then(
    (module) => {
      dealer = module;
      document.body.dataset.ready = 'true';
      if (roster !== null) dealAndShow();
    },
    (error) => {
      status.textContent = 'The dealer could not be started in this browser: ' + error;
    });
})();
