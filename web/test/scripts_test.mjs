// The page's scripts that do not touch the page, each loaded alone in
// node as the page loads it (a plain script defining one name), checked
// against the tests' own models: written names into roster bytes (the
// model and lists of names.mjs). Run by scripts/ci/85-web.sh before the
// browser tests; it starts no process.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { dealtLists, refusedLists, rosterFromNames as modelRoster } from './names.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The name the script web/`file` defines, from a context of its own that
// holds only what a browser gives every script and the script needs.
function load(file, name) {
  const context = vm.createContext({ TextEncoder, TextDecoder });
  vm.runInContext(fs.readFileSync(path.join(here, '..', file), 'utf8') + `\n;${name}`, context, { filename: file });
  return vm.runInContext(name, context);
}

let failed = 0;
function check(what, problems) {
  if (problems.length === 0) return;
  failed += 1;
  console.log(`FAIL ${what}`);
  for (const problem of problems) console.log(`  ${problem}`);
}

const names = load('names.js', 'groupdealNames');

// The page's roster for a list, its places marked away given by number as
// the model takes them.
function pageRoster(text, awayPlaces, groupSize) {
  const written = names.namesIn(text);
  const away = new Set(awayPlaces.map((place) => written[place - 1].key));
  return names.rosterFromNames(written, away, groupSize);
}

for (const [what, text, away, groupSize, pinned] of dealtLists) {
  const problems = [];
  const page = pageRoster(text, away, groupSize);
  const model = modelRoster(text, away, groupSize);
  if (page.refused) problems.push(`refused: ${page.refused}`);
  else if (!Buffer.from(page.bytes).equals(model.bytes)) problems.push('the roster bytes differ from the model\'s');
  if (pinned !== undefined && !model.bytes.equals(Buffer.from(pinned, 'utf8'))) problems.push('the model is not the pinned bytes');
  check(`names: ${what}`, problems);
}
for (const [what, text, away, groupSize] of refusedLists) {
  const page = pageRoster(text, away, groupSize);
  const model = modelRoster(text, away, groupSize);
  const problems = [];
  if (!page.refused) problems.push('dealt, not refused');
  else for (const words of model.refused) if (!page.refused.includes(words)) problems.push(`"${page.refused}" lacks "${words}"`);
  check(`names refused: ${what}`, problems);
}

console.log(`web scripts: ${dealtLists.length + refusedLists.length} cases, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
