// The application, as a classic script that the server and the browser
// both run: globalThis.app(React) is its root element.  It holds the
// addresses as a text child alone, among other text children, in a link
// and in a list.
"use strict";

/** @param {typeof import("react")} React @returns {import("react").ReactElement} */
globalThis.app = (React) => {
  const h = React.createElement;
  const email = "jane@example.org";
  const desks = ["help@example.net", "office@example.org"];
  return h("main", null,
    h("p", { id: "sole" }, email),
    h("p", { id: "mixed" }, "Write to ", email, " today."),
    h("p", { id: "link" }, h("a", { href: "mailto:" + email }, email), " or sales@example.com"),
    h("table", null, h("tbody", null, h("tr", null, h("td", null, "sales@example.com")))),
    h("ul", null, desks.map((desk) => h("li", { key: desk }, "Ask ", desk))));
};
