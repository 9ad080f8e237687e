/** The options of veilmark's Eleventy, Astro and Vite plug-ins. */
export interface SiteOptions {
  /** The seed of the filler comments; without it SOURCE_DATE_EPOCH's, else one from the site's name. */
  seed?: number;
  /** The site's name for its seed; without it, the name in the project's package.json. */
  site?: string;
  /** Character references alone: no filler comment anywhere. */
  referencesOnly?: boolean;
  /** Addresses published on purpose: left as they are, never reported (with veilmark.json's "allow" replaced). */
  allow?: string[];
  /** Patterns of the paths in the output folder to leave unread, as veilmark-page's --exclude (with veilmark.json's "exclude" replaced). */
  exclude?: string[];
  /** Fail the build when a page has an address that cannot be hidden (in a script, a style, a comment...). */
  failOnExposed?: boolean;
}
