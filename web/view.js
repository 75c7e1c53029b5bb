// The view: the page's fields, buttons and outcome. It takes the roster,
// either names written on the page (made into roster bytes by names.js) or
// a picked or dropped file, and the way to split it (split.js), hands the
// bytes and the command line (command.js) to the dealer (bridge.js), and
// shows what comes back, its bytes as display.js reads them: the groups
// first, then the command that repeats the deal, the exit code, the
// messages and the header, with each group file and the written roster
// offered for download with their exact bytes; the groups also fill the
// screen, for a room to read. It also makes the announcement of a draw
// seeded from a value named in advance. Nothing is sent anywhere; the
// names are kept in this browser only when the person asks for it.
'use strict';

(function () {
  const exitMeanings = {
    0: 'completed: every group file is ready',
    1: 'the roster cannot be opened',
    2: 'the roster or the second was refused: the message says why',
    3: 'a group file could not be written in full',
  };
  // The one thing the page ever stores, and only while #remember is ticked.
  const storageKey = 'groupdeal.names';

  const { namesIn, rosterFromNames, threeDigits } = groupdealNames;
  const { textForDisplay } = groupdealDisplay;
  const { readSize, readCount, preview, sizeForCount } = groupdealSplit;
  const { argumentsFor, commandLine } = groupdealCommand;
  const groupHeading = (fileName) => 'Group ' + fileName.replace(/\.txt$/, '');
  // The longest value to seed from, once trimmed, as the program takes it.
  const longestSeedValue = 1000;

  const byId = (id) => document.getElementById(id);
  // The dealer is started before anything else, from its WebAssembly kept
  // in the page as base64: the browser compiles it on another thread while
  // this one sets the view up.
  const dealerStarting = groupdealBridge.start(byId('dealer-wasm').textContent);
  const rosterInput = byId('roster');
  const namesInput = byId('names');
  const groupSizeInput = byId('group-size');
  const groupCountInput = byId('group-count');
  const bySize = byId('by-size');
  const byCount = byId('by-count');
  const evenBox = byId('even');
  const seedInput = byId('seed-value');
  const bigView = byId('big-view');
  const secondInput = byId('second');
  const rememberBox = byId('remember');
  const repeat = byId('repeat');
  const present = byId('present');
  const presentList = byId('present-list');
  const dealForm = byId('deal-form');
  const status = byId('status');
  const outcome = byId('outcome');

  let wayIn = 'names';      // the roster dealt: 'names' (written on the page) or 'file', whichever came last
  let file = null;          // the picked or dropped file: { name, bytes, sha256, header }, header once dealt
  let names = [];           // the names written, in order: { line, name, key }
  let away = new Set();     // the keys of the names marked away
  let written = { bytes: null, sha256: '' };  // the last roster made from the names, and its SHA-256 once known
  let dealWaiting = false;  // a deal asked for before the dealer was ready
  let downloadUrls = [];    // object URLs of the current downloads, revoked on the next deal
  let pendingLinks = new Map();  // download links still without an address, with their contents
  let shownGroups = [];     // the groups on screen: { name, bytes }
  let announcedUrl = null;  // the object URL of the announced roster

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

  // --- names written on the page -------------------------------------------

  function sameBytes(a, b) {
    if (a === null || b === null || a.length !== b.length) return false;
    for (let k = 0; k < a.length; ++k) if (a[k] !== b[k]) return false;
    return true;
  }

  // The list of who is here: one checkbox a name, in order, ticked unless
  // the name is marked away. Items stay from one change to the next and only
  // what differs is set, so typing in a long list stays quick.
  function showPresent() {
    names.forEach((entry, k) => {
      let item = presentList.children[k];
      if (item === undefined) {
        const box = element('input', undefined, { type: 'checkbox', autocomplete: 'off' });
        const label = element('label');
        label.append(box, element('span', undefined, { class: 'number' }), ' ', element('span', undefined, { class: 'name' }));
        item = element('li');
        item.append(label);
        presentList.append(item);
      }
      const box = item.querySelector('input');
      const number = item.querySelector('.number');
      const name = item.querySelector('.name');
      if (number.textContent !== threeDigits(k + 1)) number.textContent = threeDigits(k + 1);
      if (name.textContent !== entry.name) name.textContent = entry.name;
      box.dataset.key = entry.key;
      box.checked = !away.has(entry.key);
    });
    while (presentList.children.length > names.length) presentList.lastElementChild.remove();
    present.hidden = names.length === 0;
    countPresent();
  }

  function countPresent() {
    const here = names.length - names.filter((entry) => away.has(entry.key)).length;
    byId('present-count').textContent = here + ' of ' + names.length + ' here.';
  }

  // Marks of names no longer written are dropped, so that what is stored
  // is only what is on screen.
  function takeNames() {
    names = namesIn(namesInput.value);
    const keys = new Set(names.map((entry) => entry.key));
    for (const key of away) if (!keys.has(key)) away.delete(key);
    showPresent();
  }

  // --- remembering on this device ------------------------------------------

  function remember() {
    if (!rememberBox.checked) return;
    try {
      localStorage.setItem(storageKey, JSON.stringify({
        names: namesInput.value, away: [...away], groupSize: groupSizeInput.value,
        split: byCount.checked ? 'count' : 'size', groupCount: groupCountInput.value, even: evenBox.checked,
      }));
    } catch (error) {
      rememberBox.checked = false;
      say('This browser does not let the page keep the names: ' + error.message);
    }
  }

  function forget() {
    try {
      localStorage.removeItem(storageKey);
    } catch (error) {
      // nothing can have been stored either
    }
  }

  // Reading the store for the first time is slow, so it is left until the
  // dealer is ready (or could not start); a person who reaches for the
  // page before then gets what was remembered first, so that what they
  // then type is kept.
  let restored = false;
  function restore() {
    if (restored) return;
    restored = true;
    let saved = null;
    try {
      saved = JSON.parse(localStorage.getItem(storageKey));
    } catch (error) {
      return;
    }
    if (saved === null || typeof saved !== 'object' || typeof saved.names !== 'string') return;
    namesInput.value = saved.names;
    groupSizeInput.value = typeof saved.groupSize === 'string' ? saved.groupSize : '';
    away = new Set(Array.isArray(saved.away) ? saved.away.filter((key) => typeof key === 'string') : []);
    if (saved.split === 'count') byCount.checked = true;
    groupCountInput.value = typeof saved.groupCount === 'string' ? saved.groupCount : '';
    if (typeof saved.even === 'boolean') evenBox.checked = saved.even;
    rememberBox.checked = true;
    takeNames();
    evenBox.disabled = byCount.checked;
    showPreview();
  }
  for (const type of ['focusin', 'pointerdown', 'keydown', 'dragover', 'drop']) {
    document.addEventListener(type, restore, { capture: true });
  }

  // --- dealing ----------------------------------------------------------------

  function say(text) {
    status.textContent = text;
  }

  function describeWayIn() {
    setText('deal-what', wayIn === 'file'
      ? 'Deals the file ' + file.name + ', as picked.'
      : 'Deals the names written above.');
  }

  function useWay(way) {
    if (wayIn === way) return;
    wayIn = way;
    describeWayIn();
  }

  // Marks the fields with the ids in `fields` as holding what was refused,
  // and no other.
  function markInvalid(...fields) {
    for (const input of [namesInput, groupSizeInput, groupCountInput, secondInput, seedInput, byId('seed-source')]) {
      if (fields.includes(input.id)) input.setAttribute('aria-invalid', 'true');
      else if (input.hasAttribute('aria-invalid')) input.removeAttribute('aria-invalid');
    }
  }

  // A deal refused on the page: the message, no deal, and no groups of an
  // earlier deal left on screen to be taken for this one.
  function refuse(refusal) {
    markInvalid(...(refusal.fields || [refusal.field]));
    outcome.hidden = true;
    say(refusal.refused);
    outcome.dataset.refusals = String(Number(outcome.dataset.refusals || 0) + 1);
  }

  // The way to split chosen: { even, groups }, groups 0 when the group
  // size decides, or { refused, field } when the number of groups is not one.
  function chosenCut() {
    if (!byCount.checked) return { even: evenBox.checked, groups: 0 };
    const { count, refused, field } = readCount(groupCountInput.value);
    return refused ? { refused, field } : { even: false, groups: count };
  }

  // Line 2 of the written names' roster, for `dealt` names: the size typed,
  // or, for a number of groups, the largest group's size.
  function sizeFor(dealt) {
    if (!byCount.checked) return readSize(groupSizeInput.value);
    const { count, refused, field } = readCount(groupCountInput.value);
    if (refused) return { refused, field };
    if (count > dealt) {
      return {
        refused: count + ' groups need at least ' + count + ' names; ' + dealt + (dealt === 1 ? ' is' : ' are') +
          ' here. Write a smaller number of groups.',
        field: 'group-count',
      };
    }
    return { size: sizeForCount(dealt, count) };
  }

  // The value to seed from, trimmed as the program trims it, when one is
  // given: { value } (null when none is), or { refused, fields }.
  function chosenSeed() {
    if (seedInput.value === '') return { value: null };
    const trimmed = seedInput.value.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
    if (secondInput.value !== '') {
      return {
        refused: 'Give either a second to deal at or a value to seed from, not both: the value names the second ' +
          'itself. Empty one of the two fields.',
        fields: ['second', 'seed-value'],
      };
    }
    if (trimmed === '') {
      return { refused: 'The value to seed from is blank: paste the value as its source published it.',
        fields: ['seed-value'] };
    }
    const length = new TextEncoder().encode(trimmed).length;
    if (length > longestSeedValue) {
      return { refused: 'The value to seed from is ' + length + ' bytes long; at most ' + longestSeedValue +
        ' are taken.', fields: ['seed-value'] };
    }
    return { value: seedInput.value };
  }

  // The arguments of the deal asked for: { list, seeded }, or a refusal.
  function chosenArguments() {
    const cut = chosenCut();
    if (cut.refused) return cut;
    const seed = chosenSeed();
    if (seed.refused) return seed;
    return { list: argumentsFor(chosenSecond(), seed.value, cut), seeded: seed.value !== null };
  }

  // How the written names are split, in words, for the outcome.
  function splitInWords(size) {
    if (byCount.checked) return 'into ' + groupCountInput.value.trim().replace(/^0+/, '') + ' groups';
    return 'in groups of ' + size + (evenBox.checked ? ', evened out' : '');
  }

  function dealNames() {
    const made = rosterFromNames(names, away, sizeFor);
    const asked = made.refused ? made : chosenArguments();
    if (asked.refused) {
      refuse(asked);
      return;
    }
    markInvalid();
    // The hash comes after the groups are drawn; a roster dealt again keeps
    // the hash it had.
    const known = sameBytes(made.bytes, written.bytes);
    if (!known) written = { bytes: made.bytes, sha256: '' };
    const awayCount = names.length - made.dealt;
    show(deal(written.bytes, asked.list), asked, {
      roster: written.bytes,
      sha256: written.sha256 || 'being computed…',
      from: 'The ' + (made.dealt === 1 ? 'name' : made.dealt + ' names') + ' written above' +
        (awayCount === 0 ? '' : ' (' + awayCount + ' away)') + ', ' + splitInWords(made.size) + '.',
      told: 'the ' + (made.dealt === 1 ? 'name' : made.dealt + ' names') + ' written above',
    });
    if (!known) {
      const current = written;
      sha256Hex(current.bytes).then((hex) => {
        current.sha256 = hex;
        if (written === current) byId('roster-sha256').textContent = hex;
      });
    }
  }

  function dealFile() {
    const asked = chosenArguments();
    if (asked.refused) {
      refuse(asked);
      return;
    }
    markInvalid();
    const result = deal(file.bytes, asked.list);
    if (result.header) file.header = result.header;
    showPreview();
    show(result, asked, {
      roster: null,
      sha256: file.sha256,
      from: 'The roster file ' + file.name + '.',
      told: file.name,
    });
  }

  // The deal of `roster` with the arguments `list`, its messages as lines
  // of text.
  function deal(roster, list) {
    const result = groupdealBridge.deal(roster, list);
    const messages = textForDisplay(result.messages);
    result.messages = messages === '' ? [] : messages.replace(/\n$/, '').split('\n');
    return result;
  }

  function dealAndShow() {
    if (!groupdealBridge.ready()) {
      dealWaiting = true;
      say('The dealer is still loading; it deals as soon as it is ready.');
      return;
    }
    if (wayIn === 'file') dealFile();
    else dealNames();
  }

  // Sets a text only when it changes, so a repeated deal lays out nothing more.
  function setText(id, text) {
    const target = byId(id);
    if (target.textContent !== text) target.textContent = text;
  }

  // Shows a deal, made with the arguments `asked`, of the roster `source`
  // describes: the groups first, with the warnings beside them, then the
  // command that repeats it and what whoever checks a deal wants.
  function show(result, asked, source) {
    for (const url of downloadUrls) URL.revokeObjectURL(url);
    downloadUrls = [];
    pendingLinks = new Map();

    const what = asked.seeded ? 'value' : 'second';
    setText('dealt-from', source.from);
    setText('dealt-second', result.seconds === null ? 'none: the ' + what + ' was refused' : describeSecond(result.seconds));
    setText('roster-sha256', source.sha256);
    if (result.seconds === null) markInvalid(asked.seeded ? 'seed-value' : 'second');
    setText('command', commandLine(asked.list));
    setText('command-where', source.roster === null
      ? 'in the folder of ' + source.told + ', named quelm.txt there:'
      : 'in a folder holding the names\' quelm.txt, offered above:');
    byId('seeded').hidden = !asked.seeded || result.seconds === null;
    if (asked.seeded && result.seconds !== null) {
      setText('seeded-value', asked.list[1]);
      setText('seeded-second', result.seconds + ', ' + result.seconds.toString(16).padStart(8, '0') +
        ' in hexadecimal');
    }
    setText('exit-code', result.exitCode + ' (' + (exitMeanings[result.exitCode] || 'unknown') + ')');
    setText('entry-count', result.header ? String(result.header.entryCount) : 'not read');
    setText('dealt-group-size', result.header ? String(result.header.groupSize) : 'not read');
    outcome.classList.toggle('refused', result.exitCode !== 0);

    const messages = byId('messages');
    messages.replaceChildren(...result.messages.map((line) => element('li', line)));
    messages.hidden = result.messages.length === 0;
    byId('no-messages').hidden = result.messages.length !== 0;
    // A completed run's messages are warnings: someone left out, a line cut.
    const warnings = byId('warnings');
    const warned = result.exitCode === 0 ? result.messages : [];
    warnings.replaceChildren(...warned.map((line) => element('li', line)));
    warnings.hidden = warned.length === 0;

    // A group's card stays from one deal to the next, only its text and
    // link change: the browser then lays out again only the cards in view
    // (page.css has the others skipped until they are scrolled to).
    const shelf = byId('groups');
    result.groups.forEach((group, g) => {
      let card = shelf.children[g];
      if (card === undefined) {
        card = element('section', undefined, { class: 'group', 'aria-label': groupHeading(group.name) });
        card.append(element('h3', groupHeading(group.name)), element('pre'), element('a'));
        shelf.append(card);
      }
      card.querySelector('pre').textContent = textForDisplay(group.bytes).replace(/\r\n/g, '\n');
      card.querySelector('a').replaceWith(downloadLink(group.name, () => group.bytes, 'Download ' + group.name, 'text/plain'));
    });
    while (shelf.children.length > result.groups.length) shelf.lastElementChild.remove();
    byId('no-groups').hidden = result.groups.length !== 0;
    shownGroups = result.groups;

    const allGroups = byId('all-groups');
    allGroups.hidden = result.groups.length === 0;
    if (result.groups.length !== 0) {
      const members = {};
      for (const group of result.groups) members[group.name] = group.bytes;
      const link = downloadLink('groups.zip', () => groupdealZip.zipSync(members), 'Download all group files as groups.zip',
        'application/zip');
      link.id = 'zip';
      allGroups.replaceChildren(link);
    }
    byId('print').hidden = result.groups.length === 0;
    byId('show-big').hidden = result.groups.length === 0;
    // The roster made from the names, so that the program can be given it.
    const namesRoster = byId('names-roster');
    namesRoster.hidden = source.roster === null;
    if (source.roster !== null) {
      const link = downloadLink('quelm.txt', () => source.roster, 'Download the names as quelm.txt', 'text/plain');
      link.id = 'roster-download';
      byId('roster-download').replaceWith(link);
    }

    // The status line goes first: it is above the outcome, and a browser
    // without scroll anchoring would leave a line written after the
    // scroll pushing the groups down from the top.
    say(result.exitCode === 0
      ? 'Dealt ' + source.told + ' into ' + result.groups.length + (result.groups.length === 1 ? ' group' : ' groups') +
        ' at second ' + result.seconds + '.'
      : 'The ' + (result.seconds === null ? what : 'roster') + ' was refused (exit code ' + result.exitCode + '): ' +
        result.messages.join(' '));
    // The first groups shown are brought into view: on a phone they are
    // below the form.
    const appearing = outcome.hidden;
    outcome.hidden = false;
    if (appearing) outcome.scrollIntoView({ block: 'start' });
    giveAddressesAfterDrawing();
    // Counts the deals shown, so that a script driving the page can tell a
    // new outcome from the last.
    outcome.dataset.deals = String(Number(outcome.dataset.deals || 0) + 1);
  }

  // The second to deal at, as text: the field's, or the current second
  // when the field is empty. The dealer alone decides whether it is one.
  function chosenSecond() {
    const typed = secondInput.value;
    return typed === '' ? String(Math.floor(Date.now() / 1000)) : typed;
  }

  // A second in the field is in effect: the part that holds it stays open.
  function keepRepeatOpen() {
    if (secondInput.value !== '' && !repeat.open) repeat.open = true;
  }

  async function takeRoster(picked) {
    if (!picked) return;
    say('Reading ' + picked.name + '…');
    try {
      const bytes = new Uint8Array(await picked.arrayBuffer());
      file = { name: picked.name, bytes, sha256: await sha256Hex(bytes) };
    } catch (error) {
      say(picked.name + ' cannot be read: ' + error.message);
      return;
    }
    markInvalid();
    useWay('file');
    showPreview();
    dealAndShow();
  }

  // --- the split chosen -------------------------------------------------------

  function splitChanged() {
    evenBox.disabled = byCount.checked;
    showPreview();
    remember();
  }

  // What the deal will give, said as the person types: of the names here,
  // or of the file, once it has been dealt once and its header is known.
  function showPreview() {
    const cut = chosenCut();
    let text;
    if (cut.refused) text = cut.refused;
    else if (wayIn === 'file') {
      text = file.header === undefined ? 'The split shows once ' + file.name + ' is read.'
        : preview(file.header.entryCount, file.header.groupSize, cut, ['entry', 'entries']);
      if (text === null) text = file.name + ' has ' + file.header.entryCount + ' entries, too few for ' + cut.groups + ' groups.';
      else text = file.name + ', ' + text;
    } else {
      const here = names.filter((entry) => !away.has(entry.key)).length;
      const size = sizeFor(here);
      if (here === 0) text = 'Write the names, one a line, to see how they split.';
      else if (size.refused) text = size.refused;
      else text = preview(here, size.size, cut, ['name', 'names']);
    }
    setText('split-preview', text);
  }

  // --- the groups filling the screen ------------------------------------------

  // The groups alone, in large type, as many side by side as fit: in the
  // browser's full-screen mode where it has one, filling the window where
  // not (phones). Escape or the close button leaves it.
  function showBig() {
    const shelf = byId('big-groups');
    shelf.replaceChildren(...shownGroups.map((group) => {
      const card = element('section', undefined, { class: 'big-group', 'aria-label': groupHeading(group.name) });
      card.append(element('h3', groupHeading(group.name)),
        element('pre', textForDisplay(group.bytes).replace(/\r\n/g, '\n').replace(/\n$/, '')));
      return card;
    }));
    // The view opens once the page is in full-screen mode (or refused it, the
    // window filled instead): the page then stands in the top layer, and a
    // view opened before it would be under it in WebKit.
    const open = () => {
      bigView.showModal();
      byId('big-close').focus();
    };
    const whole = document.documentElement;
    if (document.fullscreenEnabled && whole.requestFullscreen) whole.requestFullscreen().then(open, open);
    else open();
  }

  bigView.addEventListener('close', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    byId('show-big').focus();
  });
  // Escape in full-screen mode leaves that mode first: the view goes with it.
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && bigView.open) bigView.close();
  });
  byId('big-close').addEventListener('click', () => bigView.close());
  byId('show-big').addEventListener('click', showBig);

  // --- the announcement of a draw seeded from a value -------------------------

  // What is announced before the value exists: the roster's SHA-256, its
  // entries, the way of splitting, the source of the value, the rule and
  // the command that will repeat the draw, with the roster to download.
  async function announce() {
    let roster;
    let entries;
    let split;
    const cut = chosenCut();
    if (cut.refused) return refuse(cut);
    if (wayIn === 'file') {
      if (file.header === undefined) return refuse({ refused: file.name + ' was not read: pick it again.', field: null });
      roster = file.bytes;
      entries = file.header.entryCount;
      split = cut.groups > 0 ? 'into ' + cut.groups + ' groups' : 'in groups of the size on line 2 of the roster, ' +
        Math.abs(file.header.groupSize) + (cut.even ? ', evened out' : '');
    } else {
      const made = rosterFromNames(names, away, sizeFor);
      if (made.refused) return refuse(made);
      roster = made.bytes;
      entries = made.dealt;
      split = splitInWords(made.size);
    }
    const source = byId('seed-source').value.trim();
    if (source === '') {
      return refuse({ refused: 'Write where the value will come from, and when, before announcing the draw.',
        field: 'seed-source' });
    }
    markInvalid();
    if (announcedUrl !== null) URL.revokeObjectURL(announcedUrl);
    announcedUrl = URL.createObjectURL(new Blob([roster], { type: 'text/plain' }));
    byId('announced-roster').href = announcedUrl;
    setText('announced-entries', String(entries));
    setText('announced-split', split + '.');
    setText('announced-source', source);
    setText('announced-command', commandLine(argumentsFor('', { shell: '"$VALUE"' }, cut)));
    setText('announced-sha256', 'being computed…');
    byId('announcement').hidden = false;
    setText('announced-sha256', await sha256Hex(roster));
    byId('announcement').dataset.made = String(Number(byId('announcement').dataset.made || 0) + 1);
  }

  byId('announce').addEventListener('click', announce);
  byId('print-announcement').addEventListener('click', () => {
    document.body.classList.add('announcing');
    window.print();
    document.body.classList.remove('announcing');
  });
  window.addEventListener('afterprint', () => document.body.classList.remove('announcing'));

  rosterInput.addEventListener('change', () => takeRoster(rosterInput.files[0]));
  dealForm.addEventListener('submit', (event) => {
    event.preventDefault();
    if (event.submitter && event.submitter.id === 'deal-seeded' && seedInput.value === '') {
      refuse({ refused: 'Paste the value to seed from first, as its source published it.', field: 'seed-value' });
      return;
    }
    dealAndShow();
  });
  namesInput.addEventListener('input', () => {
    takeNames();
    useWay('names');
    showPreview();
    remember();
  });
  presentList.addEventListener('change', (event) => {
    const box = event.target;
    if (box.checked) away.delete(box.dataset.key);
    else away.add(box.dataset.key);
    countPresent();
    useWay('names');
    showPreview();
    remember();
  });
  groupSizeInput.addEventListener('input', () => {
    bySize.checked = true;
    if (names.length !== 0) useWay('names');
    splitChanged();
  });
  groupCountInput.addEventListener('input', () => {
    byCount.checked = true;
    splitChanged();
  });
  for (const box of [bySize, byCount, evenBox]) box.addEventListener('change', splitChanged);
  rememberBox.addEventListener('change', () => {
    if (rememberBox.checked) remember();
    else forget();
  });
  secondInput.addEventListener('input', keepRepeatOpen);
  repeat.addEventListener('toggle', keepRepeatOpen);
  byId('print').addEventListener('click', () => window.print());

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

  dealerStarting.then(
    () => {
      document.body.dataset.ready = 'true';
      if (dealWaiting) dealAndShow();
      setTimeout(restore);
    },
    (error) => {
      setTimeout(restore);
      say('The dealer could not be started in this browser: ' + error);
    });
  describeWayIn();
  keepRepeatOpen();
  evenBox.disabled = byCount.checked;
  showPreview();
})();
