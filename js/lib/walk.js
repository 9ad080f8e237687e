// The pages that veilmark-page's operands name, as the native program walks
// them: a file is a page, a folder is a site, walked for its pages.
import * as fs from "node:fs";
import { reason } from "./files.js";

/** A page's name: *.html or *.htm in any case. */
export function isPageName(name) {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return false;
  const extension = name.slice(dot).toLowerCase();
  return extension === ".html" || extension === ".htm";
}

// An entry's path: the folder's, a "/" unless the folder's path ends in one,
// and the entry's name.
function joinPath(folder, name) {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

function isFolder(path) {
  try {
    return fs.statSync(path).isDirectory();
  } catch {
    return false;
  }
}

// "file" for a regular file, a link to one or a link to nothing; "folder"
// for a folder itself, not a link to one; "other" for the rest.
function kindOf(path) {
  let info;
  try {
    info = fs.lstatSync(path);
  } catch {
    return "file";
  }
  if (info.isDirectory()) return "folder";
  if (info.isSymbolicLink()) {
    try {
      info = fs.statSync(path);
    } catch {
      return "file";
    }
  }
  return info.isFile() ? "file" : "other";
}

// Names in the order of their bytes, as the native program sorts them.
const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));

function walkFolder(folder, page, trouble) {
  let names;
  try {
    names = fs.readdirSync(folder);
  } catch (error) {
    trouble(folder, reason(error));
    return;
  }
  for (const name of names.sort(byBytes)) {
    if (name.startsWith(".")) continue;
    const path = joinPath(folder, name);
    const kind = kindOf(path);
    if (kind === "folder") walkFolder(path, page, trouble);
    else if (kind === "file" && isPageName(name)) page(path);
  }
}

/**
 * Calls page with the name of each page that the operand stands for, and
 * trouble with a name and the reason for each that cannot be had.  "-" is
 * standard input, and a file is taken as it is.  A folder gives the pages in
 * it and in its folders, in the order of their paths compared name by name
 * ("a/z.html" before "a.html"), leaving out what starts with "." and
 * symbolic links to folders; a link to a page is a page.
 */
export function forEachPage(operand, page, trouble) {
  if (operand !== "-" && isFolder(operand)) walkFolder(operand, page, trouble);
  else page(operand);
}
