/* The floor under veilmark-page: each file named read whole and written to
   standard output unchanged, as veilmark-page reads a page and writes it
   again, with nothing done in between. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char *argv[]) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    FILE *in = fopen(argv[i], "rb");
    struct stat info;
    if (in == NULL || fstat(fileno(in), &info) != 0) {
      perror(argv[i]);
      status = 2;
      if (in != NULL) fclose(in);
      continue;
    }
    size_t size = (size_t)info.st_size;
    char *page = malloc(size > 0 ? size : 1);
    size_t got = page != NULL ? fread(page, 1, size, in) : 0;
    if (page == NULL || got != size) {
      perror(argv[i]);
      status = 2;
    } else {
      fwrite(page, 1, size, stdout);
    }
    free(page);
    fclose(in);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    perror("write");
    status = 2;
  }
  return status;
}
