#include "pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config.h"
#include "core/thrown.h"
#include "find/rewrite.h"
#include "in_order.h"
#include "output_folder.h"
#include "platform/error_words.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/leftovers.h"
#include "platform/replace.h"
#include "platform/threads.h"
#include "platform/walk.h"
#include "shown_name.h"
#include "site.h"
#include "sniff.h"

namespace {

// A page's messages wait in *messages until its output is written, so that
// they come out in the order of the pages whatever thread read them.
void warn(std::string* messages, const std::string& name, const std::string& reason) {
  *messages += "veilmark-page: " + shown_name(name) + ": " + reason + "\n";
}

// In place only a regular file is replaced; a FIFO is not even read, as
// that would take its data from whoever writes to it.
bool is_regular_file(const char* name, std::string* messages) {
  if (!is_other_than_regular_file(name)) return true;
  warn(messages, name, "not a regular file");
  return false;
}

// A page of the run, from its reading, on whichever thread, to its output
// and its line in the summary, one page at a time in the order of the run;
// or a name that the walk could not have, which is its message alone.
struct Job {
  explicit Job(std::string page_name = "") : name(std::move(page_name)) {}

  std::string name;
  std::size_t walked = 0;              // where the walk's part of name begins, as files.h has it
  bool link = false;                   // a symbolic link that the walk met, not followed
  std::string output;                  // with -o, where its rewrite or copy goes
  bool copy = false;                   // with -o, a file that is copied, not read
  bool leftover = false;               // named as a temporary file is, not read
  const Settings* settings = nullptr;  // of its operand
  std::string messages;  // for standard error, before the output
  std::string same_as;   // the earlier job's name, for a file reached again,
                         // not counted again (and read again only in place:
                         // write_out_again)
  bool found = false;    // the page was read and its addresses found
  int status = 0;        // 2 for trouble
  Bytes page;
  FileStamp stamp;      // the file's as it was read
  PageRewrite rewrite;  // of the page, once it is read
};

// With -o, the page rewritten, or as it is when it holds nothing to hide or
// its syntax could not be read, to its place in the output folder.
bool write_output(Job& job) {
  const auto write = [&](FILE* out) {
    if (job.rewrite.rewrites()) {
      job.rewrite.write(out);
    } else {
      std::fwrite(job.page.data(), 1, job.page.size(), out);
    }
    return true;
  };
  std::string error;
  if (!write_file_like(job.output.c_str(), job.name.c_str(), job.walked, write, &error)) {
    warn(&job.messages, job.output, error);
    return false;
  }
  job.page = Bytes();
  return true;
}

// The part of a page's work that needs no other: reading it, finding its
// addresses and, in place, rewriting it through its own temporary file.
void read_and_find(Job& job, const Options& options, std::uint32_t seed) {
  const char* name = job.name.c_str();
  job.status = 2;
  if (options.in_place && !is_regular_file(name, &job.messages)) return;
  if (std::string error; !read_file(name, &job.page, &error, &job.stamp, job.walked)) {
    warn(&job.messages, name, error);
    return;
  }
  FileKind kind;
  // A named link is read as the kind of the file it leads to; the walk
  // follows none.
  const std::string kind_name = job.walked != 0 ? job.name : final_name(name);
  if (std::string why = why_refused(kind_name, job.page, &kind); !why.empty()) {
    warn(&job.messages, name, why);
    return;
  }
  // In an encoding other than UTF-8 and windows-1252 the bytes beyond ASCII
  // are left as they are and addresses of ASCII alone are hidden, which -v
  // says.
  PageOptions page_options;
  page_options.kind = kind;
  page_options.form = job.settings->references_only ? TextForm::references_only : TextForm::filler_after_at_sign;
  page_options.allowed = &job.settings->allowed;
  page_options.encoding_label = options.encoding != nullptr ? options.encoding : "";
  page_options.seed = seed;
  job.rewrite = rewrite_page(job.page, page_options);
  if (options.in_place) {
    // An untouched file keeps its time stamp, so that a site's upload skips
    // it.
    std::string error;
    auto write = [&](FILE* out) { job.rewrite.write(out); };
    const Replacing how{&job.stamp, options.take_ownership, job.walked};
    if (job.rewrite.rewrites() && !replace_file(name, write, &error, how)) {
      warn(&job.messages, name, error);
      return;
    }
    job.page = Bytes();
  }
  if (options.output != nullptr && !write_output(job)) return;
  job.status = 0;
  job.found = true;
}

// read_and_find, with whatever it throws (memory that ran out, most likely)
// made the file's failure, on whichever thread: the file is left as it was,
// and the next one is read.
void read_and_find_or_fail(Job& job, const Options& options, std::uint32_t seed) {
  std::string what;
  const Thrown thrown = thrown_by([&] { read_and_find(job, options, seed); }, &what);
  if (thrown == Thrown::nothing) return;
  warn(&job.messages, job.name, thrown == Thrown::out_of_memory ? error_words(ENOMEM) : what);
  job.status = 2;
  job.found = false;
  job.page = Bytes();
  job.rewrite = PageRewrite();
}

// A file named as a temporary file is: where it is a dead run's, -i
// removes it and the other modes name it.  A live run's, or another file
// merely named so, is left alone unnamed.
void look_at(Job& job, const Options& options) {
  const std::string why = "left by an earlier run that was stopped; ";
  std::string error;
  switch (look_at_leftover(job.name, options.in_place, &error)) {
    case Leftover::left:
      warn(&job.messages, job.name, why + "veilmark-page -i removes it");
      break;
    case Leftover::removed:
      warn(&job.messages, job.name, why + "removed");
      break;
    case Leftover::failed:
      warn(&job.messages, job.name, why + error);
      job.status = 2;
      break;
    case Leftover::not_ours:
    case Leftover::in_use:
      break;
  }
}

// A file reached again, which -v names and the summary does not count
// again.  It is not read again, but in place, after the earlier name's
// rewrite: where that split a hard link, this name still has the old file
// and the addresses in it, and gets a rewrite of its own (through a
// symbolic link, nothing is left to hide); and with -o, where this name
// needs its own copy of the rewrite.
int write_out_again(Job& job, const Options& options, std::uint32_t seed, const Summary& summary) {
  summary.same_file(shown_name(job.name), shown_name(job.same_as));
  if (!options.in_place && options.output == nullptr) return 0;
  read_and_find_or_fail(job, options, seed);
  fwrite(job.messages.data(), 1, job.messages.size(), stderr);
  return job.status;
}

// The rest, in the order of the run: the messages (after the line for a page
// in an encoding that is not read, which came first on one thread), the page
// or its report on standard output, and its line in the summary.  0, 1 for a
// --check that found an address, 2 for trouble.
int write_out(Job& job, const Options& options, std::uint32_t seed, Summary& summary, Report& report) {
  if (job.link) {
    summary.not_followed(shown_name(job.name));
    return 0;
  }
  if (!job.same_as.empty()) return write_out_again(job, options, seed, summary);
  if (!job.rewrite.encoding.empty() && job.rewrite.encoding_not_read()) {
    summary.encoding_not_read(shown_name(job.name), job.rewrite.encoding);
  }
  if (job.rewrite.not_utf8) summary.read_as_windows_1252(shown_name(job.name));
  // A file that its kind's syntax could not read is left as it is; the
  // report of --check names it, and otherwise this message does.  That is
  // no trouble for the run: as with an address in a page's script, what
  // stays exposed is for --check to fail on.
  if (job.found && !options.check && !job.rewrite.not_read.empty()) {
    warn(&job.messages, job.name, job.rewrite.not_read + "; left as it is");
  }
  fwrite(job.messages.data(), 1, job.messages.size(), stderr);
  if (!job.found) return job.status;
  int status = 0;
  if (options.check) {
    status = report.add(job.name, job.rewrite) ? 1 : 0;
  } else if (!options.in_place && options.output == nullptr) {
    job.rewrite.write(stdout);
  }
  summary.add(shown_name(job.name), job.rewrite);
  return status;
}

// write_out, with whatever it throws made the file's failure.
int write_out_or_fail(Job& job, const Options& options, std::uint32_t seed, Summary& summary, Report& report) {
  int status = 2;
  std::string what;
  const Thrown thrown = thrown_by([&] { status = write_out(job, options, seed, summary, report); }, &what);
  if (thrown == Thrown::nothing) return status;
  fprintf(stderr, "veilmark-page: %s: %s\n", shown_name(job.name).c_str(),
          thrown == Thrown::out_of_memory ? error_words(ENOMEM) : what.c_str());
  return 2;
}

// A folder of -o's output, made when the walk comes to it, and the one of
// the site whose permissions it takes once its files are written: a
// read-only folder would refuse them.
struct MadeFolder {
  std::string output, source;
};

// The output folder of -o, made unless it is there already.
bool make_output_folder(const Options& options, std::vector<MadeFolder>* made, std::string* error) {
  bool fresh = false;
  if (!make_folder(options.output, &fresh, error)) {
    *error = shown_name(options.output) + ": " + *error;
    return false;
  }
  if (fresh) made->push_back({options.output, options.files.front()});
  return true;
}

// With -o, the walk's calls that also copy what is not read, hidden files
// too, each file under its path in the output folder, and make the output's
// folders as they come.
void add_output_calls(SiteCalls& calls, const Options& options, std::vector<Job>& jobs,
                      std::vector<MadeFolder>* made) {
  const std::string operand = options.files.front(), output = options.output;
  const std::size_t walked = join_path(operand, "").size();
  const auto copy = [&jobs, operand, output, walked](const std::string& name) {
    jobs.emplace_back(name);
    jobs.back().walked = walked;
    jobs.back().output = output_path(operand, output, name);
    jobs.back().copy = true;
  };
  // What the walk reads but the run leaves (its own settings file) is
  // copied too.
  calls.file = [&jobs, copy, operand, output, read = calls.file](const std::string& name) {
    const std::size_t listed = jobs.size();
    read(name);
    if (jobs.size() == listed) return copy(name);
    jobs.back().output = output_path(operand, output, name);
  };
  calls.not_read = [copy, counted = calls.not_read](const std::string& name) {
    counted(name);
    copy(name);
  };
  calls.hidden = copy;
  calls.folder = [&jobs, made, operand, output](const std::string& name) {
    std::string path = output_path(operand, output, name), error;
    bool fresh = false;
    if (!make_folder(path, &fresh, &error)) {
      jobs.emplace_back(path);
      warn(&jobs.back().messages, path, error);
      jobs.back().status = 2;
    } else if (fresh) {
      made->push_back({std::move(path), name});
    }
  };
}

// The jobs of a run: each operand's files in order, with a job for each
// name that stands for none that can be had; *files counts the files to
// read, *not_read those of a folder that are left; with -o, the output
// folder made first, and *made the folders made.  False with *error for
// an operand's settings that cannot be had, or an output folder that
// cannot be made: nothing is read then.
bool list_jobs(const Options& options, SettingsCache& cache, std::vector<Job>* listed, std::size_t* files,
               std::size_t* not_read, std::vector<MadeFolder>* made, std::string* error) {
  std::vector<Job>& jobs = *listed;
  *files = 0;
  *not_read = 0;
  const Settings* settings = nullptr;
  std::string operand_name;
  std::size_t walked = 0;  // for the files that the operand's walk finds
  SiteCalls calls{
      [&](const std::string& name) {
        // The run's own settings, where the walk of a site meets them.
        if (name == settings->config) return;
        jobs.emplace_back(name);
        if (name != operand_name) jobs.back().walked = walked;
        jobs.back().settings = settings;
        ++*files;
      },
      [&](const std::string&) { ++*not_read; },
      [&](const std::string& name, const std::string& reason) {
        jobs.emplace_back(name);
        warn(&jobs.back().messages, name, reason);
        jobs.back().status = 2;
      }};
  calls.link = [&](const std::string& name) {
    jobs.emplace_back(name);
    jobs.back().link = true;
  };
  calls.leftover = [&](const std::string& name) {
    jobs.emplace_back(name);
    jobs.back().leftover = true;
  };
  std::set<std::string> beside;  // the named files' folders looked in
  for (const char* operand : options.files) {
    settings = cache.for_operand(operand, error);
    if (settings == nullptr) return false;
    operand_name = operand;
    walked = is_folder(operand) ? join_path(operand, "").size() : 0;
    if (options.output != nullptr) {
      if (!make_output_folder(options, made, error)) return false;
      add_output_calls(calls, options, jobs, made);
    }
    for_each_file(operand, calls, settings->excludes);
    if (std::string folder = folder_beside(operand);
        !folder.empty() && !beside.contains(folder)) {
      for_each_leftover(folder, calls);
      beside.insert(std::move(folder));
    }
  }
  return true;
}

// A file reached twice (named twice, through a symbolic link or another
// hard link, or named beside its folder) is read once, under the name that
// reaches it first, in every mode (write_out_again): a site's links would
// otherwise count its pages twice and report an address under each name,
// and write it twice to standard output.  Standard input named twice is
// read twice, the second time to its end.
void mark_same_files(std::vector<Job>& jobs) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].status != 0 || jobs[i].name == "-" || jobs[i].copy || jobs[i].leftover || jobs[i].link) continue;
    const std::string identity = file_identity(jobs[i].name.c_str());
    if (identity.empty()) continue;
    const auto [found, added] = first.emplace(identity, i);
    if (!added) jobs[i].same_as = jobs[found->second].name;
  }
}

// The threads for the run: -j's, or by default one for each processor when
// there is more than one page.  Standard input named twice is read in
// order, the second time to its end, on one thread.
unsigned thread_count(const Options& options, std::size_t pages) {
  if (std::count_if(options.files.begin(), options.files.end(), [](const char* file) {
        return std::strcmp(file, "-") == 0;
      }) > 1) {
    return 1;
  }
  if (options.jobs != 0) return options.jobs;
  return pages > 1 ? processor_count() : 1;
}

// A file that -o copies as it is.
void copy_out(Job& job) {
  std::string error;
  if (copy_file(job.name, job.walked, job.output, &error)) return;
  warn(&job.messages, job.output, error);
  job.status = 2;
}

// The folders that -o made, given their permissions once their files are
// in them, the deepest first; 2 if one could not be.
int give_modes(const std::vector<MadeFolder>& made) {
  int status = 0;
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    if (std::string error; !give_mode_of(folder->output, folder->source, &error)) {
      fprintf(stderr, "veilmark-page: %s: %s\n", shown_name(folder->output).c_str(), error.c_str());
      status = 2;
    }
  }
  return status;
}

// What a job holds from its reading until it is written out.
std::size_t holds(const Job& job) {
  return job.page.capacity() + job.rewrite.findings.capacity() * sizeof(Finding) + job.messages.capacity();
}

}  // namespace

// Every page of the run, each read and rewritten on one of the threads and
// written out in order.  The pages read and not yet written may hold 32 MiB
// (and one more page for each thread): while one large page is read, the
// other threads go on with the small ones after it.  A window of four pages
// a thread left fifteen threads idle two thirds of the time on a site of
// 10,000 manual pages.
int run_pages(const Options& options, std::uint32_t seed, Summary& summary, Report& report, int* output_error) {
  std::size_t pages, not_read;
  std::vector<Job> jobs;
  SettingsCache cache(options);  // which the jobs point into
  std::vector<MadeFolder> made;
  *output_error = 0;
  if (std::string error; !list_jobs(options, cache, &jobs, &pages, &not_read, &made, &error)) {
    fprintf(stderr, "veilmark-page: %s\n", error.c_str());
    return 2;
  }
  summary.add_not_read(not_read);
  mark_same_files(jobs);
  const unsigned threads = thread_count(options, pages);
  int status = 0;
  for_each_in_order(
      jobs.size(), threads, std::size_t{32} << 20,
      [&](std::size_t i) {
        if (jobs[i].copy) {
          copy_out(jobs[i]);
        } else if (jobs[i].leftover) {
          look_at(jobs[i], options);
        } else if (jobs[i].status == 0 && jobs[i].same_as.empty() && !jobs[i].link) {
          read_and_find_or_fail(jobs[i], options, seed);
        }
        return holds(jobs[i]);
      },
      [&](std::size_t i) {
        status = std::max(status, write_out_or_fail(jobs[i], options, seed, summary, report));
        if (*output_error == 0 && ferror(stdout)) *output_error = errno;
        // Moved out and destroyed: assigning an empty job would keep the
        // page's allocation for the empty string.
        Job written = std::move(jobs[i]);
      });
  return std::max(status, give_modes(made));
}

