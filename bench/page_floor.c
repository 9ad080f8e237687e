/* The floor under veilmark-page: each file named read whole and written out
   unchanged, as veilmark-page reads a page and writes it again, with
   nothing done in between.

     page_floor FILE...                    to standard output
     page_floor -o OUT FROM FILE...        each FILE, which begins with FROM,
                                           to OUT followed by the rest of its
                                           name, as veilmark-page -o OUT FROM
                                           writes it; a folder of OUT made
                                           when a file is the first in it */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* The page at name, whole, or null with *size 0. */
static char *read_page(const char *name, size_t *size) {
  FILE *in = fopen(name, "rb");
  struct stat info;
  char *page = NULL;
  *size = 0;
  if (in != NULL && fstat(fileno(in), &info) == 0) {
    *size = (size_t)info.st_size;
    page = malloc(*size > 0 ? *size : 1);
    if (page != NULL && fread(page, 1, *size, in) != *size) {
      free(page);
      page = NULL;
    }
  }
  if (in != NULL) fclose(in);
  return page;
}

/* The output file for name under -o, its folder made if it is new. */
static FILE *open_output(const char *out, const char *from, const char *name) {
  static char path[4096], folder[4096];
  snprintf(path, sizeof path, "%s%s", out, name + strlen(from));
  char *slash = strrchr(path, '/');
  if (slash != NULL && (size_t)(slash - path) < sizeof folder &&
      (strncmp(folder, path, (size_t)(slash - path)) != 0 || folder[slash - path] != '\0')) {
    memcpy(folder, path, (size_t)(slash - path));
    folder[slash - path] = '\0';
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) return NULL;
  }
  return fopen(path, "wb");
}

int main(int argc, char *argv[]) {
  int status = 0, first = 1;
  const char *out = NULL, *from = NULL;
  if (argc > 3 && strcmp(argv[1], "-o") == 0) {
    out = argv[2];
    from = argv[3];
    first = 4;
    if (mkdir(out, 0777) != 0 && errno != EEXIST) {
      perror(out);
      return 2;
    }
  }
  for (int i = first; i < argc; ++i) {
    size_t size;
    char *page = read_page(argv[i], &size);
    FILE *target = page == NULL ? NULL : out == NULL ? stdout : open_output(out, from, argv[i]);
    if (target == NULL || fwrite(page, 1, size, target) != size || (target != stdout && fclose(target) != 0)) {
      perror(argv[i]);
      status = 2;
    }
    free(page);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    perror("write");
    status = 2;
  }
  return status;
}
