/* The C library as a server's filter calls it, written in C to hold the
 * header to C: standard input fed in chunks of the size given, the body
 * that comes back on standard output, and what the rewriter says on
 * standard error.  With --threads=N, N threads rewrite the same body each
 * with a rewriter of its own, and every output must be the same.
 *
 *   page_filter [--chunk=N] [--seed=N] [--kind=WORD] [--type=CONTENT-TYPE]
 *               [--max=N] [--references-only] [--allow=ADDRESS] [--threads=N]
 *               [--key=KEY --url=URL] [--cut-short]
 *
 * --cut-short ends the body as a server does whose upstream stopped short.
 * --key and --url fix the seed as a server does for a site's key and a
 * page's URL; the seed is said on standard error. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veilmark_page.h"

static char *input;
static size_t input_size, chunk = 4096;
static int cut_short;
static veilmark_page_options options;

struct output {
  char *bytes;
  size_t size;
  veilmark_page_info info;
  int failed;
};

static void append(struct output *out, const char *data, size_t size) {
  char *grown = realloc(out->bytes, out->size + size + 1);
  if (grown == NULL) {
    out->failed = 1;
    return;
  }
  out->bytes = grown;
  memcpy(out->bytes + out->size, data, size);
  out->size += size;
}

static void take_waiting(veilmark_page *page, struct output *out) {
  const char *data;
  size_t size;
  veilmark_page_output(page, &data, &size);
  append(out, data, size);
}

/* Feeds the input as a server's body filter would: chunk by chunk, sending
 * on its own what comes after the body is passed through. */
static void *rewrite(void *argument) {
  struct output *out = argument;
  const char *error = NULL;
  veilmark_page *page = veilmark_page_new(&options, &error);
  size_t at = 0;
  int passing = 0;
  if (page == NULL) {
    fprintf(stderr, "page_filter: %s\n", error);
    out->failed = 1;
    return NULL;
  }
  while (at < input_size) {
    size_t size = input_size - at < chunk ? input_size - at : chunk;
    if (passing) {
      append(out, input + at, size);
    } else if (veilmark_page_feed(page, input + at, size) == VEILMARK_PAGE_PASSED) {
      take_waiting(page, out);
      append(out, input + at, size);
      passing = 1;
    }
    at += size;
  }
  if (!passing) {
    if (cut_short) veilmark_page_pass(page);
    else veilmark_page_finish(page);
    take_waiting(page, out);
  }
  veilmark_page_info_of(page, &out->info);
  veilmark_page_free(page);
  return NULL;
}

static int read_input(void) {
  size_t room = 65536;
  input = malloc(room);
  while (input != NULL) {
    size_t got = fread(input + input_size, 1, room - input_size, stdin);
    input_size += got;
    if (got == 0) return ferror(stdin) ? -1 : 0;
    if (input_size == room) input = realloc(input, room *= 2);
  }
  return -1;
}

int main(int argc, char **argv) {
  int threads = 1, i;
  const char *key = NULL, *url = NULL;
  struct output *outputs;
  pthread_t *ids;
  veilmark_page_options_init(&options);
  for (i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (strncmp(arg, "--chunk=", 8) == 0) chunk = strtoul(arg + 8, NULL, 10);
    else if (strncmp(arg, "--seed=", 7) == 0) options.fixed_seed = 1, options.seed = strtoul(arg + 7, NULL, 10);
    else if (strncmp(arg, "--kind=", 7) == 0) options.kind = arg + 7;
    else if (strncmp(arg, "--type=", 7) == 0) options.kind = veilmark_page_kind_of_media_type(arg + 7);
    else if (strncmp(arg, "--max=", 6) == 0) options.max_size = strtoul(arg + 6, NULL, 10);
    else if (strcmp(arg, "--references-only") == 0) options.references_only = 1;
    else if (strncmp(arg, "--allow=", 8) == 0) options.allowed = arg + 8;
    else if (strncmp(arg, "--encoding=", 11) == 0) options.encoding_label = arg + 11;
    else if (strncmp(arg, "--threads=", 10) == 0) threads = atoi(arg + 10);
    else if (strcmp(arg, "--cut-short") == 0) cut_short = 1;
    else if (strncmp(arg, "--key=", 6) == 0) key = arg + 6;
    else if (strncmp(arg, "--url=", 6) == 0) url = arg + 6;
    else {
      fprintf(stderr, "page_filter: unknown argument %s\n", arg);
      return 2;
    }
  }
  if (key != NULL && url != NULL) {
    options.fixed_seed = 1;
    options.seed = veilmark_page_keyed_seed(key, strlen(key), url, strlen(url));
  }
  if (chunk == 0 || threads < 1 || read_input() != 0) return 2;
  outputs = calloc(threads, sizeof *outputs);
  ids = calloc(threads, sizeof *ids);
  for (i = 0; i < threads; i++) pthread_create(&ids[i], NULL, rewrite, &outputs[i]);
  for (i = 0; i < threads; i++) pthread_join(ids[i], NULL);
  for (i = 0; i < threads; i++) {
    if (outputs[i].failed) return 2;
    if (outputs[i].size != outputs[0].size || memcmp(outputs[i].bytes, outputs[0].bytes, outputs[0].size) != 0) {
      fprintf(stderr, "page_filter: thread %d wrote another rewrite\n", i);
      return 1;
    }
  }
  fwrite(outputs[0].bytes, 1, outputs[0].size, stdout);
  fprintf(stderr, "seed=%lu passed=%d changed=%d hidden=%zu exposed=%zu why=%s\n", (unsigned long)options.seed,
          outputs[0].info.passed, outputs[0].info.changed, outputs[0].info.hidden, outputs[0].info.exposed,
          outputs[0].info.why ? outputs[0].info.why : "");
  return fflush(stdout) == 0 ? 0 : 2;
}
