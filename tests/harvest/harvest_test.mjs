// Real address-harvesting code, run over a page that shows an address in
// plain text and over the same page with veilmark's fragment in its place.
// The table of what each method finds is the measured truth: it is asserted
// whole, and printed for the README.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import test from 'node:test';

import getEmails from 'get-emails';

import { METHODS } from './methods.mjs';

const ADDRESS = 'jane.doe@example.com';
const page = (body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>Contact</title></head>` +
  `<body><h1>Contact</h1><p>Write to ${body} for details.</p></body></html>`;

const EXPECTED = {
  'regular expression over the source (get-emails)': { plain: true, veilmark: false },
  'character references decoded (he), then get-emails': { plain: true, veilmark: false },
  'comments removed, references decoded (he), then get-emails': { plain: true, veilmark: true },
  'page converted to text (html-to-text), then get-emails': { plain: true, veilmark: true },
  'page parsed, its text taken (cheerio), then get-emails': { plain: true, veilmark: true },
};

const finds = (text) => [...getEmails(text)].includes(ADDRESS);

test('what harvesters find', () => {
  const fragment = execFileSync(process.env.VEILMARK, [ADDRESS], { encoding: 'latin1' });
  assert.match(fragment, /^(&#\d+;<!--[1-8B-Yb-y]+-->)+$/);
  const pages = { plain: page(ADDRESS), veilmark: page(fragment) };
  const measured = {};
  for (const [name, extract] of Object.entries(METHODS)) {
    measured[name] = { plain: finds(extract(pages.plain)), veilmark: finds(extract(pages.veilmark)) };
  }
  const yes = (found) => (found ? 'finds it' : 'does not find it');
  console.log('| method | plain address | veilmark |\n|---|---|---|');
  for (const [name, { plain, veilmark }] of Object.entries(measured)) {
    console.log(`| ${name} | ${yes(plain)} | ${yes(veilmark)} |`);
  }
  assert.deepEqual(measured, EXPECTED);
});
