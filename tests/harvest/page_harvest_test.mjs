// Real address-harvesting code, run over a page with an address in each of
// six places, and over the same page rewritten by veilmark-page, and
// rewritten with --references-only.  The table of what each method finds,
// before and after both, is the measured truth: it is asserted whole, and
// printed for the README.  get-emails matches up to the
// next space, so a match such as `"script@example.com"}` counts as finding
// the address inside it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import test from 'node:test';

import * as cheerio from 'cheerio';
import getEmails from 'get-emails';

import { METHODS as TEXT_METHODS } from './methods.mjs';

const ADDRESSES = {
  text: 'text@example.com',
  attribute: 'attribute@example.com',
  'mailto: link': 'link@example.com',
  title: 'title@example.com',
  script: 'script@example.com',
  comment: 'comment@example.com',
};

const PAGE =
  `<!doctype html><html><head><meta charset="utf-8"><title>Contact ${ADDRESSES.title}</title>` +
  `<script type="application/ld+json">{"email": "${ADDRESSES.script}"}</script></head>` +
  `<body><h1 data-contact="${ADDRESSES.attribute}">Contact</h1>` +
  `<p>Write to ${ADDRESSES.text} or <a href="mailto:${ADDRESSES['mailto: link']}">the desk</a>.</p>` +
  `<!-- old address: ${ADDRESSES.comment} --></body></html>\n`;

const attributeValues = ($) =>
  $('*')
    .toArray()
    .flatMap((element) => Object.values(element.attribs))
    .join('\n');

const METHODS = {
  ...TEXT_METHODS,
  'page parsed, its attribute values taken (cheerio), then get-emails': (html) =>
    attributeValues(cheerio.load(html)),
};

// [before, after, after with --references-only] for each place.
const EXPECTED = {
  'regular expression over the source (get-emails)': {
    text: [true, false, false], attribute: [true, false, false], 'mailto: link': [true, false, false], title: [true, false, false],
    script: [true, false, false], comment: [true, true, true],
  },
  'character references decoded (he), then get-emails': {
    text: [true, false, true], attribute: [true, true, true], 'mailto: link': [true, true, true], title: [true, true, true],
    script: [true, false, false], comment: [true, true, true],
  },
  'comments removed, references decoded (he), then get-emails': {
    text: [true, true, true], attribute: [true, true, true], 'mailto: link': [true, true, true], title: [true, true, true],
    script: [true, false, false], comment: [false, false, false],
  },
  'page converted to text (html-to-text), then get-emails': {
    text: [true, true, true], attribute: [false, false, false], 'mailto: link': [true, true, true], title: [false, false, false],
    script: [false, false, false], comment: [false, false, false],
  },
  'page parsed, its text taken (cheerio), then get-emails': {
    text: [true, true, true], attribute: [false, false, false], 'mailto: link': [false, false, false], title: [true, true, true],
    script: [true, false, false], comment: [false, false, false],
  },
  'page parsed, its attribute values taken (cheerio), then get-emails': {
    text: [false, false, false], attribute: [true, true, true], 'mailto: link': [true, true, true], title: [false, false, false],
    script: [false, false, false], comment: [false, false, false],
  },
};

test('what harvesters find in a rewritten page', () => {
  const rewrite = (...options) =>
    execFileSync(process.env.VEILMARK_PAGE, ['--seed', '1', ...options], { input: PAGE, encoding: 'latin1' });
  const versions = [PAGE, rewrite(), rewrite('--references-only')];
  assert.notEqual(versions[1], PAGE);
  assert.notEqual(versions[2], versions[1]);
  const measured = {};
  for (const [name, extract] of Object.entries(METHODS)) {
    const found = versions.map((html) => [...getEmails(extract(html))]);
    measured[name] = {};
    for (const [place, address] of Object.entries(ADDRESSES)) {
      measured[name][place] = found.map((matches) => matches.some((match) => match.includes(address)));
    }
  }
  const places = Object.keys(ADDRESSES);
  const yes = (found) => (found ? 'finds it' : '—');
  const cell = (found) => found.map(yes).join(' → ');
  console.log(`| method | ${places.join(' | ')} |\n|---|${places.map(() => '---|').join('')}`);
  for (const [name, found] of Object.entries(measured)) {
    console.log(`| ${name} | ${places.map((place) => cell(found[place])).join(' | ')} |`);
  }
  assert.deepEqual(measured, EXPECTED);
});
