// How harvesting code reads a page: each method takes the page's HTML and
// gives the text that get-emails then searches.
import * as cheerio from 'cheerio';
import he from 'he';
import { convert } from 'html-to-text';

export const METHODS = {
  'regular expression over the source (get-emails)': (html) => html,
  'character references decoded (he), then get-emails': (html) => he.decode(html),
  'comments removed, references decoded (he), then get-emails': (html) =>
    he.decode(html.replace(/<!--[\s\S]*?-->/g, '')),
  'page converted to text (html-to-text), then get-emails': (html) => convert(html),
  'page parsed, its text taken (cheerio), then get-emails': (html) => cheerio.load(html).root().text(),
};
