// Reads a built site twice, as its consumers do, from the folder "before/"
// (the builder's output) and "out/" (the same after veilmark-page -i), both
// served by the test beside this page, and says what differs.  Classic
// script, loaded after page_layout.js (openFrame, snapshot, differences) and acorn;
// the test sets JOB and reads globalThis.compared.
"use strict";

/** @typedef {{ pages: string[], scripts: string[], json: string[],
 *   search: null | { worker: string, index: string, queries: string[] } }} Job */

// The script types whose text is JSON, and those that run as JavaScript.
const JSON_TYPES = new Set(["application/ld+json", "application/json", "importmap", "speculationrules"]);
const JS_TYPES = new Set(["", "text/javascript", "application/javascript", "module", "text/ecmascript"]);

/** What a JavaScript lexer reads: each token's kind and value, where the
 * value of a string literal and of template text is the one V8 gives for
 * the literal as it stands.  A tagged template's raw text is its value
 * too, as String.raw reads it.
 * @param {string} source @param {boolean} module @returns {string} */
function tokens(source, module) {
  const read = [];
  const options = { ecmaVersion: "latest", sourceType: module ? "module" : "script", allowHashBang: true,
    allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true };
  // For each template open around the token, whether it has a tag.  Acorn
  // gives every template's text as a token, an empty one too, so a "`"
  // right after one closes it and any other "`" opens one.
  const templates = [];
  let previous = "";
  for (const token of acorn.tokenizer(source, options)) {
    const label = token.type.label;
    const raw = source.slice(token.start, token.end);
    if (label === "`") {
      if (previous === "template" || previous === "invalidTemplate") templates.pop();
      else templates.push(["name", ")", "]", "this", "super"].includes(previous));
      read.push([label]);
    } else if (label === "string") {
      read.push([label, (0, eval)(raw)]);
    } else if (label === "template" || label === "invalidTemplate") {
      let cooked;
      try {
        cooked = (0, eval)("`" + raw + "`");
      } catch (error) {
        cooked = null;  // an escape that only a tag may hold
      }
      read.push(templates[templates.length - 1] ? [label, cooked, raw] : [label, cooked]);
    } else if (label === "regexp") {
      read.push([label, token.value.pattern, token.value.flags]);
    } else {
      read.push([label, typeof token.value === "bigint" ? String(token.value) : token.value ?? null]);
    }
    previous = label;
  }
  return JSON.stringify(read);
}

/** The same reading of two scripts, or where it parts.
 * @param {string} a @param {string} b @param {boolean} module @returns {string} */
function scriptDifference(a, b, module) {
  let first;
  try {
    first = tokens(a, module);
  } catch (error) {
    return `the original does not lex: ${error}`;
  }
  let second;
  try {
    second = tokens(b, module);
  } catch (error) {
    return `the rewrite does not lex: ${error}`;
  }
  if (first === second) return "";
  const x = JSON.parse(first);
  const y = JSON.parse(second);
  let i = 0;
  while (i < x.length && i < y.length && JSON.stringify(x[i]) === JSON.stringify(y[i])) i++;
  return `token ${i} differs: ${JSON.stringify(x[i])} became ${JSON.stringify(y[i])}`;
}

/** The same value of two JSON texts, or why not.
 * @param {string} a @param {string} b @returns {string} */
function jsonDifference(a, b) {
  let first;
  try {
    first = JSON.stringify(JSON.parse(a));
  } catch (error) {
    return `the original is not JSON: ${error}`;
  }
  let second;
  try {
    second = JSON.stringify(JSON.parse(b));
  } catch (error) {
    return `the rewrite is not JSON: ${error}`;
  }
  return first === second ? "" : `JSON.parse differs: ${first.slice(0, 300)} became ${second.slice(0, 300)}`;
}

/** A script element's reading by its type.
 * @param {string[]} a [type, text] @param {string[]} b @returns {string} */
function elementScriptDifference(a, b) {
  if (a[0] !== b[0]) return `type ${a[0]} became ${b[0]}`;
  const type = a[0].trim().toLowerCase();
  if (JSON_TYPES.has(type)) return jsonDifference(a[1], b[1]);
  if (JS_TYPES.has(type)) return a[1] === b[1] ? "" : scriptDifference(a[1], b[1], type === "module");
  return a[1] === b[1] ? "" : "the text of a script of an unknown type changed";
}

/** A page loaded by address in a frame of a fixed size, with scripting
 * off (so <noscript> is markup, as a reader without scripts has it) or on
 * (its scripts run, and then given a moment to settle), its scripts'
 * types and texts taken out before its snapshot: they are read by their
 * own syntax, where the DOM would hold their text as it stands.
 * @param {string} url @param {boolean} scripting */
async function loadPage(url, scripting) {
  const [frame, inner] = await openFrame((frame) => { frame.src = url; }, scripting);
  if (scripting) await new Promise((resolve) => setTimeout(resolve, 300));
  for (let i = 0; i < 2; i++) await new Promise((resolve) => inner.requestAnimationFrame(resolve));
  if (scripting) {
    // With scripting on a <noscript>'s content is raw text that nothing
    // shows; a script that puts it back parses it as HTML, so it stands
    // here as that HTML, its comments left out, written again.
    for (const noscript of Array.from(inner.document.getElementsByTagName("noscript"))) {
      const parsed = inner.document.createElement("div");
      parsed.innerHTML = noscript.textContent;
      const comments = inner.document.createTreeWalker(parsed, NodeFilter.SHOW_COMMENT);
      const found = [];
      while (comments.nextNode()) found.push(comments.currentNode);
      for (const comment of found) comment.remove();
      parsed.normalize();
      noscript.textContent = parsed.innerHTML;
    }
  }
  const scripts = Array.from(inner.document.getElementsByTagName("script"), (script) => {
    const read = [script.getAttribute("type") ?? "", script.text];
    script.textContent = "";
    return read;
  });
  const seen = snapshot(inner.document);
  frame.remove();
  return { seen, scripts };
}

/** @param {string} path @returns {Promise<string[]>} */
async function both(path) {
  return Promise.all(["before/", "out/"].map(async (tree) => {
    const response = await fetch(tree + path);
    if (!response.ok) throw new Error(`${tree}${path}: ${response.status}`);
    return response.text();
  }));
}

/** The original against itself loaded again (the noise) and against the
 * rewrite, with scripting off and on.
 * @param {string} path */
async function comparePage(path) {
  const read = { path, scripts: [] };
  for (const [reading, scripting] of [["off", false], ["on", true]]) {
    const first = await loadPage("before/" + path, scripting);
    const rewrite = await loadPage("out/" + path, scripting);
    const again = await loadPage("before/" + path, scripting);
    read[reading] = { noise: differences(first.seen, again.seen), rewrite: differences(first.seen, rewrite.seen) };
    if (scripting) continue;
    read.elements = first.seen.boxes.length / 4;
    read.holders = first.seen.lines.length / 2;
    if (first.scripts.length !== rewrite.scripts.length) {
      read.scripts.push(`${first.scripts.length} scripts became ${rewrite.scripts.length}`);
      continue;
    }
    first.scripts.forEach((script, i) => {
      const difference = elementScriptDifference(script, rewrite.scripts[i]);
      if (difference) read.scripts.push(`script ${i}: ${difference}`);
    });
  }
  return read;
}

/** The search index as the theme's bundle hands it to its worker: the
 * language, separator and pipeline from the translations in the home
 * page's configuration, where the index says English and its default.
 * @param {string} tree @param {string} path */
async function searchIndex(tree, path) {
  const { config, docs } = await (await fetch(tree + path)).json();
  const home = new DOMParser().parseFromString(await (await fetch(tree)).text(), "text/html");
  const page = JSON.parse(home.getElementById("__config").textContent);
  const words = page.translations;
  if (config.lang.length === 1 && config.lang[0] === "en") config.lang = [words["search.config.lang"]];
  if (config.separator === "[\\s\\-]+") config.separator = words["search.config.separator"];
  const pipeline = words["search.config.pipeline"].split(/\s*,\s*/).filter(Boolean);
  return { config, docs, options: { pipeline, suggestions: page.features.includes("search.suggest") } };
}

/** The theme's own search worker set up with one tree's index, and what it
 * finds for each query.
 * @param {string} tree @param {{ worker: string, index: string, queries: string[] }} search */
async function searchResults(tree, search) {
  const index = await searchIndex(tree, search.index);
  const worker = new Worker(tree + search.worker);
  const answers = [];
  let answer = () => {};
  worker.addEventListener("message", (event) => answer(event.data));
  worker.addEventListener("error", (event) => answer({ error: String(event.message) }));
  const ask = (message) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the search worker of ${tree} did not answer`)), 20000);
    answer = (data) => {
      clearTimeout(timer);
      resolve(data);
    };
    worker.postMessage(message);
  });
  const ready = await ask({ type: 0, data: index });  // setup, answered by "ready"
  if (ready.type !== 1) throw new Error(`the search worker of ${tree} answered ${JSON.stringify(ready)}`);
  for (const query of search.queries) {
    const result = await ask({ type: 2, data: query });  // a query, answered by its result
    if (result.type !== 3) throw new Error(`the search worker answered ${JSON.stringify(result)}`);
    answers.push(result.data);
  }
  worker.terminate();
  return answers;
}

/** @param {Job} job */
async function compareSite(job) {
  const pages = [];
  for (const path of job.pages) pages.push(await comparePage(path));
  const files = [];
  for (const path of job.scripts) {
    const [a, b] = await both(path);
    files.push({ path, difference: a === b ? "" : scriptDifference(a, b, path.endsWith(".mjs")) });
  }
  for (const path of job.json) {
    const [a, b] = await both(path);
    files.push({ path, difference: jsonDifference(a, b) });
  }
  let search = null;
  if (job.search) {
    const [before, after] = [await searchResults("before/", job.search), await searchResults("out/", job.search)];
    search = job.search.queries.map((query, i) => ({ query, found: before[i].items.length,
      same: JSON.stringify(before[i]) === JSON.stringify(after[i]),
      before: JSON.stringify(before[i]).slice(0, 400), after: JSON.stringify(after[i]).slice(0, 400) }));
  }
  return { pages, files, search };
}

globalThis.compared = compareSite(/** @type {any} */ (globalThis).JOB).then((results) => JSON.stringify(results),
  (error) => JSON.stringify({ error: String(error && error.stack || error) }));
