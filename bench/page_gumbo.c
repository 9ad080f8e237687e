/* gumbo (Debian's libgumbo), a peer of veilmark-page in C: each file named
   read whole, parsed into gumbo's tree, the tree freed, and the page
   written to standard output unchanged, as a tool that reads a page with
   gumbo and changes nothing would write it.  Built by page_floor.py with
   cc ... -lgumbo where libgumbo-dev is installed. */
#include <gumbo.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

int main(int argc, char *argv[]) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    FILE *in = fopen(argv[i], "rb");
    struct stat info;
    char *page = NULL;
    size_t size = 0;
    if (in != NULL && fstat(fileno(in), &info) == 0) {
      size = (size_t)info.st_size;
      page = malloc(size > 0 ? size : 1);
      if (page != NULL && fread(page, 1, size, in) != size) {
        free(page);
        page = NULL;
      }
    }
    if (in != NULL) fclose(in);
    if (page == NULL) {
      perror(argv[i]);
      status = 2;
      continue;
    }
    GumboOutput *tree = gumbo_parse_with_options(&kGumboDefaultOptions, page, size);
    gumbo_destroy_output(&kGumboDefaultOptions, tree);
    fwrite(page, 1, size, stdout);
    free(page);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    perror("write");
    status = 2;
  }
  return status;
}
