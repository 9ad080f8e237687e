// Loads pages one after another in an iframe of a fixed size and measures
// how the browser lays each one out: the original twice (what two loads of
// the same page differ in is the browser's noise) and a rewrite once.
// The pages come as srcdoc, so that the frame is of this document's origin
// and can be read from here in any browser.  Classic script: the harness
// that loads it sets PAGES and reads globalThis.measured.
"use strict";

/** @typedef {{ dom: string, boxes: number[], scroll: number[], lines: number[], innerText: string }} Snapshot */
/** @typedef {{ dom: number, boxes: number, largest: number, scroll: number, lines: number, innerText: number }} Differences */

// An address as the planted ones and the fixtures' are written.
const ADDRESS = /[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+/;

/** The number of lines that rectangles stand on, top to bottom.
 * @param {DOMRect[]} rects @returns {number} */
function lineCount(rects) {
  const sorted = rects.filter((r) => r.width > 0 && r.height > 0).sort((a, b) => a.top - b.top);
  let lines = 0;
  let bottom = -Infinity;
  for (const rect of sorted) {
    if (rect.top >= bottom - 1) lines += 1;
    bottom = Math.max(bottom, rect.bottom);
  }
  return lines;
}

/** @param {Element} element @returns {boolean} */
function isNoscript(element) {
  return element.localName === "noscript" && element.namespaceURI === "http://www.w3.org/1999/xhtml";
}

/** A script's text with its \u escapes read back, or where it is JSON the
 * value that JSON.parse reads, written again.
 * @param {string} text @returns {string} */
function scriptText(text) {
  try {
    return JSON.stringify(JSON.parse(text));
  } catch {
    // Any other script's literals may be written as \u escapes, which
    // read back as the same characters.
    return text.replace(/\\u([0-9a-f]{4})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  }
}

/** The document as a parser built it, comments left out and the text
 * around them merged, and how it is laid out.  With its scripts on, a
 * noscript's raw text, which the rewrite writes as references where a
 * reader with scripting off has text, is read as a script that puts it
 * back into the page (div.innerHTML = noscript.textContent) reads it.
 * @param {Document} document @param {boolean} scripts @returns {Snapshot} */
function snapshot(document, scripts) {
  const events = [];
  let text = "";
  /** @param {Node} node */
  const walk = (node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        text += /** @type {Text} */ (child).data;
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        const element = /** @type {Element} */ (child);
        if (text) events.push(["text", text]);
        text = "";
        events.push(["start", element.namespaceURI, element.localName,
          Array.from(element.attributes, (a) => [a.namespaceURI, a.localName, a.value])]);
        if (element.localName === "script") {
          // A script's text as the value it holds: the rewrite may write
          // its strings otherwise.
          events.push(["script", scriptText(element.textContent || "")]);
        } else if (scripts && isNoscript(element)) {
          const div = document.createElement("div");
          div.innerHTML = element.textContent;
          walk(div);
        } else {
          walk(element);
        }
        if (text) events.push(["text", text]);
        text = "";
        events.push(["end"]);
      } else if (child.nodeType === Node.DOCUMENT_TYPE_NODE) {
        events.push(["doctype", /** @type {DocumentType} */ (child).name]);
      }
    }
  };
  walk(document);
  const elements = Array.from(document.getElementsByTagName("*"));
  const boxes = [];
  const lines = [];
  const range = document.createRange();
  elements.forEach((element, index) => {
    const box = element.getBoundingClientRect();
    boxes.push(box.left, box.top, box.width, box.height);
    // An element that holds an address in its own text; a script's is not
    // laid out, and a JSON script's rewrite holds its addresses escaped.
    if (element.localName === "script") return;
    // A noscript's raw text, with scripts on, is not rendered either.
    if (scripts && isNoscript(element)) return;
    const own = Array.from(element.childNodes).filter((node) => node.nodeType === Node.TEXT_NODE);
    if (!ADDRESS.test(own.map((node) => /** @type {Text} */ (node).data).join(""))) return;
    const rects = [];
    for (const node of own) {
      range.selectNodeContents(node);
      rects.push(...Array.from(range.getClientRects()));
    }
    lines.push(index, lineCount(rects));
  });
  const root = document.documentElement;
  return {
    dom: JSON.stringify(events), boxes, lines,
    scroll: root ? [root.scrollWidth, root.scrollHeight] : [0, 0],
    innerText: document.body ? document.body.innerText : "",
  };
}

/** What differs between two snapshots, each count 0 where nothing does.
 * @param {Snapshot} a @param {Snapshot} b @returns {Differences} */
function differences(a, b) {
  const found = { dom: 0, boxes: 0, largest: 0, scroll: 0, lines: 0, innerText: 0 };
  found.innerText = Number(a.innerText !== b.innerText);
  found.scroll = Number(a.scroll[0] !== b.scroll[0] || a.scroll[1] !== b.scroll[1]);
  if (a.dom !== b.dom || a.boxes.length !== b.boxes.length) {
    found.dom = 1;
    return found;
  }
  for (let i = 0; i < a.boxes.length; i += 4) {
    let largest = 0;
    for (let k = i; k < i + 4; k++) largest = Math.max(largest, Math.abs(a.boxes[k] - b.boxes[k]));
    if (largest > 0.5) found.boxes += 1;
    found.largest = Math.max(found.largest, largest);
  }
  if (a.lines.length !== b.lines.length) {
    found.lines = Math.abs(a.lines.length - b.lines.length) / 2;
  } else {
    for (let i = 1; i < a.lines.length; i += 2) found.lines += Number(a.lines[i] !== b.lines[i]);
  }
  return found;
}

/** A new frame of a fixed size, its page given by place (its srcdoc or
 * its src), once it and its fonts are loaded; with its scripts run, or none.
 * @param {(frame: HTMLIFrameElement) => void} place @param {boolean} scripts
 * @returns {Promise<[HTMLIFrameElement, Window]>} */
async function openFrame(place, scripts) {
  const frame = document.createElement("iframe");
  frame.style.cssText = "width: 1000px; height: 700px; border: 0; display: block";
  if (!scripts) frame.sandbox.add("allow-same-origin");
  const loaded = new Promise((resolve) => frame.addEventListener("load", resolve, { once: true }));
  place(frame);
  document.body.append(frame);
  await loaded;
  const inner = /** @type {Window} */ (frame.contentWindow);
  await inner.document.fonts.ready;
  return [frame, inner];
}

/** The page loaded in a new frame, once it and its fonts are loaded and
 * two frames drawn; with its scripts run, or none.
 * @param {string} html @param {boolean} scripts @returns {Promise<Snapshot>} */
async function load(html, scripts) {
  const [frame, inner] = await openFrame((frame) => { frame.srcdoc = html; }, scripts);
  // The Apache manual's highlighter works in slices of 250 ms, and marks
  // each block it is done with.
  const highlighting = "pre.prettyprint:not(.prettyprinted)";
  for (let waited = 0; scripts && inner.document.querySelector(highlighting) && waited < 10000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  for (let i = 0; i < 2; i++) await new Promise((resolve) => inner.requestAnimationFrame(resolve));
  await new Promise((resolve) => setTimeout(resolve, 0));
  const seen = snapshot(inner.document, scripts);
  frame.remove();
  return seen;
}

/** Whether any difference was found.
 * @param {Differences} found @returns {boolean} */
function differ(found) {
  return Boolean(found.dom || found.boxes || found.scroll || found.lines || found.innerText);
}

/** The noise (the original against itself, loaded again) and the rewrite's
 * differences (the original against the rewrite).  On a busy machine a
 * page can come out otherwise from one load to the next (a highlighter's
 * time slices end elsewhere, a web font or a layout pass comes late): a
 * difference is measured again, up to four times, and the last
 * measurement is judged, the rewrite against that load's own noise.
 * @param {string} original @param {string} rewrite @param {boolean} scripts */
async function compare(original, rewrite, scripts) {
  let measured;
  for (let attempt = 0; attempt < 4; attempt++) {
    const first = await load(original, scripts);
    const changed = await load(rewrite, scripts);
    const again = await load(original, scripts);
    measured = { elements: first.boxes.length / 4, holders: first.lines.length / 2, measuredAgain: attempt,
      noise: differences(first, again), rewrite: differences(first, changed) };
    if (!differ(measured.noise) && !differ(measured.rewrite)) break;
  }
  return measured;
}

/** For each page [name, original, rewrite, rewrite with references alone]:
 * the rewrite measured with the page's scripts off, since a script that
 * walks text nodes sees its comment, and the one with references alone
 * with them on.
 * @param {string[][]} pages */
async function measureAll(pages) {
  const results = [];
  for (const [name, original, rewrite, referencesOnly] of pages) {
    results.push({ name, filler: await compare(original, rewrite, false),
      referencesOnly: await compare(original, referencesOnly, true) });
  }
  return results;
}

globalThis.measured = measureAll(/** @type {any} */ (globalThis).PAGES).then((results) => JSON.stringify(results),
  (error) => JSON.stringify({ error: String(error && error.stack || error) }));
