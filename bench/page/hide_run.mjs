// The npm package's hidePage against parse5's parse and serialise, the
// least that a JavaScript site tool does to rewrite a page, in one Node.js
// process over the same pages held in memory: the HTML manuals of Debian's
// python3.11-doc and apache2-doc, every *.html.  Each side runs over the
// whole corpus several times, in alternating order; the figures are the
// medians.
//     npm ci --prefix bench/page
//     node bench/page/hide_run.mjs [PACKAGE]   (default: build/wasm/js/package, of the wasm preset)
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parse, serialize } from "parse5";

const CORPUS = ["/usr/share/doc/python3.11/html", "/usr/share/doc/apache2-doc/manual"];
const RUNS = 5;
const TARGET = 8;

const packageFolder = resolve(process.argv[2] ?? "build/wasm/js/package");
const { hidePage } = await import(pathToFileURL(join(packageFolder, "index.js")));

function pages(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...pages(path));
    else if (entry.name.endsWith(".html") && statSync(path).isFile()) found.push(path);
  }
  return found;
}

const files = CORPUS.flatMap(pages).sort();
const texts = files.map((file) => readFileSync(file, "utf8"));
const size = files.reduce((total, file) => total + statSync(file).size, 0);

const sides = {
  hidePage: () => { for (const text of texts) hidePage(text, { seed: 1 }); },
  parse5: () => { for (const text of texts) serialize(parse(text)); },
};

const times = { hidePage: [], parse5: [] };
for (let run = 0; run < RUNS; ++run) {
  const order = run % 2 === 0 ? ["hidePage", "parse5"] : ["parse5", "hidePage"];
  for (const side of order) {
    const start = process.hrtime.bigint();
    sides[side]();
    times[side].push(Number(process.hrtime.bigint() - start) / 1e9);
  }
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const hide = median(times.hidePage), parsed = median(times.parse5);
console.log(`${files.length} pages, ${(size / 1e6).toFixed(1)} MB; Node.js ${process.version}`);
console.log(`hidePage ${hide.toFixed(3)} s, ${(size / hide / 1e6).toFixed(0)} MB/s; ` +
            `parse5 ${parsed.toFixed(3)} s, ${(size / parsed / 1e6).toFixed(1)} MB/s`);
const ratio = parsed / hide;
console.log(`corpus, against parse5: ${ratio.toFixed(1)}x (target >= ${TARGET}x): ${ratio >= TARGET ? "met" : "NOT met"}`);
process.exitCode = ratio >= TARGET ? 0 : 1;
