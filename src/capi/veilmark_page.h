/* veilmark-page's rewrite of one page, for programs that rewrite
 * responses rather than files: a web server's filter, an application's.
 * The page is fed in chunks as it arrives and comes back rewritten, byte
 * for byte what "veilmark-page --seed=N" writes for the same page and
 * seed.  A rewriter is used by one thread at a time; distinct rewriters
 * need nothing of each other.  No call throws, aborts or prints. */
#ifndef VEILMARK_PAGE_PUBLIC_H_
#define VEILMARK_PAGE_PUBLIC_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEILMARK_PAGE_VERSION 1

typedef struct veilmark_page_options {
  /* Nonzero: every address as character references alone, with no filler
   * comment (--references-only), which a page that hydrates needs. */
  int references_only;
  /* Nonzero: the filler comments are drawn from seed, so the same page
   * comes back as the same bytes (for caches; veilmark_page_keyed_seed
   * gives one per URL).  Zero: each rewriter draws a seed of its own from
   * the system's random source. */
  int fixed_seed;
  uint32_t seed;
  /* The encoding of a page that declares none, as a label ("latin1"); null
   * or empty for UTF-8. */
  const char *encoding_label;
  /* What the body is read as: "page" (HTML; also null), "xml" (feeds),
   * "json", "script" or "text"; veilmark_page_kind_of_media_type gives the
   * word for a Content-Type. */
  const char *kind;
  /* Addresses published on purpose, one a line, left as they stand; null
   * for none. */
  const char *allowed;
  /* The largest body rewritten, in bytes; a larger one is passed through
   * as it came.  Zero: no limit. */
  size_t max_size;
} veilmark_page_options;

/* What a call says. */
enum {
  VEILMARK_PAGE_OK = 0,
  /* The body is passed through as it came, from this call on: the caller
   * sends what veilmark_page_output gives (the bytes fed before), then
   * this call's chunk and every later one itself.  veilmark_page_info
   * says why. */
  VEILMARK_PAGE_PASSED = 1,
  /* An option that the rewriter does not know, or a call out of order. */
  VEILMARK_PAGE_MISUSE = -1
};

typedef struct veilmark_page veilmark_page;

/* Sets every option to its default: a page, UTF-8, a seed of its own, no
 * limit. */
void veilmark_page_options_init(veilmark_page_options *options);

/* A rewriter for one body; null when an option is wrong (*error, if error
 * is not null, then says which, in a static string) or memory ran out. */
veilmark_page *veilmark_page_new(const veilmark_page_options *options, const char **error);

/* Takes the next chunk.  OK, PASSED (see above) or MISUSE after finish. */
int veilmark_page_feed(veilmark_page *page, const void *data, size_t size);

/* Ends the body and rewrites it: OK, with the rewrite waiting in
 * veilmark_page_output, or PASSED, with the body as it came waiting there
 * (a body that cannot be read: UTF-16, memory run out). */
int veilmark_page_finish(veilmark_page *page);

/* Gives up the rewrite of a body that will not be whole (its sender
 * stopped short): PASSED, with the bytes fed so far waiting in
 * veilmark_page_output, as they came.  MISUSE after finish. */
int veilmark_page_pass(veilmark_page *page);

/* The bytes waiting to be sent, valid until the next call on the
 * rewriter; each byte is given once.  After finish, the whole body. */
void veilmark_page_output(veilmark_page *page, const char **data, size_t *size);

typedef struct veilmark_page_info {
  int passed;         /* nonzero when the body was passed through */
  const char *why;    /* and why, in words; null when it was not */
  int changed;        /* nonzero when the output differs from the body */
  size_t hidden;      /* addresses the rewrite hid */
  size_t exposed;     /* addresses left in plain form (a comment, CDATA) */
} veilmark_page_info;

void veilmark_page_info_of(const veilmark_page *page, veilmark_page_info *info);

void veilmark_page_free(veilmark_page *page);

/* The kind word for a response's Content-Type ("text/html;
 * charset=utf-8" gives "page"); null for a type that no kind reads. */
const char *veilmark_page_kind_of_media_type(const char *content_type);

/* A seed fixed by a site's secret key and a page's URL: the same page, the
 * same bytes, in every server and process that holds the key. */
uint32_t veilmark_page_keyed_seed(const char *key, size_t key_size, const char *url, size_t url_size);

#ifdef __cplusplus
}
#endif

#endif /* VEILMARK_PAGE_PUBLIC_H_ */
