/** A page that veilmark refuses, in UTF-16 or UTF-32 (code "VEILMARK_UTF16"), or a module out of memory ("VEILMARK_OUT_OF_MEMORY"). */
export class VeilmarkError extends Error {
  code: "VEILMARK_UTF16" | "VEILMARK_OUT_OF_MEMORY";
}

/**
 * What a file is read as: an HTML page; an XML document (a feed, a sitemap, XHTML); a JSON file (data, a web app
 * manifest, JSON-LD, a source map); a script; or text, whose addresses can only be reported.
 */
export type FileKind = "page" | "xml" | "json" | "script" | "text";

/** What veilmark-page reads a file of a site as, by its name; null for one it leaves unread (an image, a font...). */
export function kindOf(name: string): FileKind | null;

export interface HideOptions {
  /** The seed of the filler comments, 0 to 4294967295; without it, a new one on each call. */
  seed?: number;
  /** Character references alone: no filler comment anywhere. */
  referencesOnly?: boolean;
  /** What the input is read as; a page without it. */
  kind?: FileKind;
  /** Addresses published on purpose, left as they are: the domain compared in any case, the local part as written. */
  allow?: string[];
}

/** The page with every e-mail address hidden, byte for byte as veilmark-page writes it. */
export function hidePage(html: string, options?: HideOptions): string;
export function hidePage(html: Uint8Array, options?: HideOptions): Uint8Array;

export interface Finding {
  /** From 1; LF, CRLF and a lone CR each end a line. */
  line: number;
  /** From 1, in bytes of the page's UTF-8. */
  column: number;
  /** As a harvester reads it, references decoded. */
  address: string;
  /**
   * "text", "attribute", "mailto link", "CDATA section", "comment", "doctype", "tag", an element's name, "JSON string",
   * "script string", "XML text", "XML attribute", "text file"; "not read" for a file that its kind's syntax could not
   * read (line and column 0, address empty), which comes first.
   */
  place: string;
  /** Why the file was not read by its kind's syntax, where place is "not read". */
  reason?: string;
}

/** Every address that veilmark-page --check would list: plain in the page, or hidden by the rewrite. */
export function checkPage(html: string | Uint8Array, options?: { name?: string; kind?: FileKind; allow?: string[] }): Finding[];
