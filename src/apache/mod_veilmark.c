/* mod_veilmark: Apache httpd's output filter around the page rewriter
 * (capi/veilmark_page.h).  A response of a listed type is collected up to
 * VeilmarkMaxSize, rewritten at its end and sent on with its length; one
 * that it cannot read whole (compressed, a range, over the limit, broken
 * off upstream) goes on exactly as it came.
 *
 *   Veilmark On|Off
 *   VeilmarkTypes TYPE...          (text/html, feeds and JSON by default)
 *   VeilmarkMaxSize BYTES          (8 MiB by default)
 *   VeilmarkForm references|default
 *   VeilmarkSeedKey KEY            (a seed per URL rather than per response)
 */
#include <apr_strings.h>
#include <httpd.h>
#include <http_config.h>
#include <http_core.h>
#include <http_log.h>
#include <http_protocol.h>
#include <http_request.h>
#include <util_filter.h>

#include "capi/veilmark_page.h"

module AP_MODULE_DECLARE_DATA veilmark_module;
APLOG_USE_MODULE(veilmark);

#define VEILMARK_FILTER "VEILMARK"
#define UNSET -1

typedef struct {
  int enabled;
  apr_array_header_t *types; /* of const char *, lowercased essences */
  apr_off_t max_size;
  int references_only;
  const char *seed_key;
} veilmark_config;

static const char *const default_types[] = {
    "text/html",        "application/xhtml+xml", "application/xml",      "text/xml",
    "application/rss+xml", "application/atom+xml", "application/json", "application/ld+json",
    "application/feed+json",
};

static void *create_config(apr_pool_t *pool, char *dir) {
  veilmark_config *config = apr_pcalloc(pool, sizeof *config);
  (void)dir;
  config->enabled = UNSET;
  config->max_size = UNSET;
  config->references_only = UNSET;
  return config;
}

static void *merge_config(apr_pool_t *pool, void *base_config, void *added_config) {
  const veilmark_config *base = base_config, *added = added_config;
  veilmark_config *merged = apr_pcalloc(pool, sizeof *merged);
  merged->enabled = added->enabled != UNSET ? added->enabled : base->enabled;
  merged->types = added->types ? added->types : base->types;
  merged->max_size = added->max_size != UNSET ? added->max_size : base->max_size;
  merged->references_only = added->references_only != UNSET ? added->references_only : base->references_only;
  merged->seed_key = added->seed_key ? added->seed_key : base->seed_key;
  return merged;
}

static const char *set_types(cmd_parms *cmd, void *dir_config, const char *type) {
  veilmark_config *config = dir_config;
  char *lowered = apr_pstrdup(cmd->pool, type);
  if (!config->types) config->types = apr_array_make(cmd->pool, 4, sizeof(const char *));
  ap_str_tolower(lowered);
  *(const char **)apr_array_push(config->types) = lowered;
  return NULL;
}

static const char *set_max_size(cmd_parms *cmd, void *dir_config, const char *value) {
  veilmark_config *config = dir_config;
  char *end;
  apr_off_t size;
  (void)cmd;
  if (apr_strtoff(&size, value, &end, 10) != APR_SUCCESS || *end != '\0' || end == value || size < 0)
    return "VeilmarkMaxSize takes a number of bytes";
  config->max_size = size;
  return NULL;
}

static const char *set_form(cmd_parms *cmd, void *dir_config, const char *value) {
  veilmark_config *config = dir_config;
  (void)cmd;
  if (strcasecmp(value, "references") == 0) config->references_only = 1;
  else if (strcasecmp(value, "default") == 0) config->references_only = 0;
  else return "VeilmarkForm takes references or default";
  return NULL;
}

static const command_rec veilmark_commands[] = {
    AP_INIT_FLAG("Veilmark", ap_set_flag_slot, (void *)APR_OFFSETOF(veilmark_config, enabled),
                 RSRC_CONF | ACCESS_CONF | OR_FILEINFO, "On to hide the addresses in the responses here"),
    AP_INIT_ITERATE("VeilmarkTypes", set_types, NULL, RSRC_CONF | ACCESS_CONF | OR_FILEINFO,
                    "the media types of the responses rewritten"),
    AP_INIT_TAKE1("VeilmarkMaxSize", set_max_size, NULL, RSRC_CONF | ACCESS_CONF | OR_FILEINFO,
                  "the largest body rewritten, in bytes; a larger one goes out as it came"),
    AP_INIT_TAKE1("VeilmarkForm", set_form, NULL, RSRC_CONF | ACCESS_CONF | OR_FILEINFO,
                  "references (no filler comments, for pages that hydrate) or default"),
    AP_INIT_TAKE1("VeilmarkSeedKey", ap_set_string_slot, (void *)APR_OFFSETOF(veilmark_config, seed_key),
                  RSRC_CONF | ACCESS_CONF, "a site's secret: the same page, the same bytes, for caches"),
    {NULL},
};

/* The response's type, if it is one of those listed; null otherwise. */
static const char *listed_type(const veilmark_config *config, const char *content_type, apr_pool_t *pool) {
  const char *end;
  char *essence;
  int i;
  if (!content_type) return NULL;
  end = strchr(content_type, ';');
  essence = end ? apr_pstrmemdup(pool, content_type, end - content_type) : apr_pstrdup(pool, content_type);
  apr_collapse_spaces(essence, essence);
  ap_str_tolower(essence);
  if (!config->types) {
    for (i = 0; i < (int)(sizeof default_types / sizeof *default_types); i++)
      if (strcmp(essence, default_types[i]) == 0) return essence;
    return NULL;
  }
  for (i = 0; i < config->types->nelts; i++)
    if (strcmp(essence, APR_ARRAY_IDX(config->types, i, const char *)) == 0) return essence;
  return NULL;
}

static int bodiless(const request_rec *r) {
  return r->header_only || r->status < 200 || r->status == HTTP_NO_CONTENT || r->status == HTTP_NOT_MODIFIED ||
         r->status == HTTP_PARTIAL_CONTENT;
}

static int encoded(const request_rec *r) {
  const char *encoding = apr_table_get(r->headers_out, "Content-Encoding");
  if (!encoding) encoding = apr_table_get(r->err_headers_out, "Content-Encoding");
  if (!encoding) encoding = r->content_encoding;
  return encoding && strcasecmp(encoding, "identity") != 0;
}

/* Why this response goes out as it came, or null when it is rewritten.
 * A request for a range is left alone even while its response is still
 * whole here: the range is cut from the body after this filter, and a
 * rewrite with a seed of its own has other bytes in every response. */
static const char *left_alone(const request_rec *r, const veilmark_config *config, const char **kind) {
  const char *type;
  if (bodiless(r)) return "no body";
  if (apr_table_get(r->headers_in, "Range") || apr_table_get(r->headers_out, "Content-Range")) return "a range";
  if (encoded(r)) return "compressed";
  type = listed_type(config, r->content_type, r->pool);
  if (!type) return "a type not listed";
  *kind = veilmark_page_kind_of_media_type(type);
  if (!*kind) return "a type that no kind reads";
  return NULL;
}

/* The charset parameter of a Content-Type ("text/html; charset=koi8-r"),
 * or null: the encoding of a page that declares none in itself. */
static const char *charset_of(const char *content_type, apr_pool_t *pool) {
  const char *at = content_type ? ap_strcasestr(content_type, "charset=") : NULL;
  size_t size;
  if (!at) return NULL;
  at += strlen("charset=");
  if (*at == '"') at++;
  size = strcspn(at, "\"; \t");
  return size ? apr_pstrmemdup(pool, at, size) : NULL;
}

typedef struct {
  veilmark_page *page;
  apr_bucket_brigade *held; /* the body as it came, until it is rewritten */
} veilmark_context;

static apr_status_t free_page(void *page) {
  veilmark_page_free(page);
  return APR_SUCCESS;
}

static veilmark_context *start(ap_filter_t *f, const veilmark_config *config, const char *kind) {
  request_rec *r = f->r;
  veilmark_page_options options;
  veilmark_context *context;
  const char *error = NULL;
  veilmark_page_options_init(&options);
  options.kind = kind;
  options.encoding_label = charset_of(r->content_type, r->pool);
  options.references_only = config->references_only == 1;
  options.max_size = config->max_size == UNSET ? 8 * 1024 * 1024 : (size_t)config->max_size;
  if (config->seed_key) {
    const char *host = r->hostname ? r->hostname : r->server->server_hostname;
    const char *url = apr_pstrcat(r->pool, host ? host : "", r->unparsed_uri, NULL);
    options.fixed_seed = 1;
    options.seed = veilmark_page_keyed_seed(config->seed_key, strlen(config->seed_key), url, strlen(url));
  }
  context = apr_pcalloc(r->pool, sizeof *context);
  context->page = veilmark_page_new(&options, &error);
  if (!context->page) {
    ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: passed as it came: %s", error ? error : "out of memory");
    return NULL;
  }
  apr_pool_cleanup_register(r->pool, context->page, free_page, apr_pool_cleanup_null);
  context->held = apr_brigade_create(r->pool, f->c->bucket_alloc);
  return context;
}

/* Sends the body as it came, held and then the rest of bb, and leaves the
 * chain.  The held part goes on its own, flushed: an error bucket that
 * follows (a backend that broke off) then ends a response that has begun,
 * as it would without this filter, rather than becoming an error page. */
static apr_status_t pass_as_it_came(ap_filter_t *f, veilmark_context *context, apr_bucket_brigade *bb) {
  apr_status_t status;
  ap_remove_output_filter(f);
  if (!APR_BRIGADE_EMPTY(context->held) && !APR_BRIGADE_EMPTY(bb)) {
    APR_BRIGADE_INSERT_TAIL(context->held, apr_bucket_flush_create(f->c->bucket_alloc));
    status = ap_pass_brigade(f->next, context->held);
    apr_brigade_cleanup(context->held);
    if (status != APR_SUCCESS) return status;
  } else {
    APR_BRIGADE_PREPEND(bb, context->held);
  }
  return ap_pass_brigade(f->next, bb);
}

static void weaken_etag(request_rec *r) {
  const char *etag = apr_table_get(r->headers_out, "ETag");
  if (etag && strncmp(etag, "W/", 2) != 0) apr_table_setn(r->headers_out, "ETag", apr_pstrcat(r->pool, "W/", etag, NULL));
}

/* The body has ended (eos, the rest of bb): the rewrite goes out in its
 * place, with its length; a body unchanged goes out as it came. */
static apr_status_t finish(ap_filter_t *f, veilmark_context *context, apr_bucket_brigade *bb) {
  request_rec *r = f->r;
  veilmark_page_info info;
  const char *data;
  size_t size;
  int status = veilmark_page_finish(context->page);
  veilmark_page_info_of(context->page, &info);
  if (status != VEILMARK_PAGE_OK) {
    ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: passed as it came: %s", info.why ? info.why : "");
    return pass_as_it_came(f, context, bb);
  }
  ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: %" APR_SIZE_T_FMT " hidden, %" APR_SIZE_T_FMT " left exposed",
                info.hidden, info.exposed);
  if (!info.changed) return pass_as_it_came(f, context, bb);
  veilmark_page_output(context->page, &data, &size);
  apr_brigade_cleanup(context->held);
  APR_BRIGADE_INSERT_HEAD(bb, apr_bucket_heap_create(data, size, NULL, f->c->bucket_alloc));
  ap_set_content_length(r, (apr_off_t)size);
  weaken_etag(r);
  ap_remove_output_filter(f);
  return ap_pass_brigade(f->next, bb);
}

static apr_status_t veilmark_filter(ap_filter_t *f, apr_bucket_brigade *bb) {
  request_rec *r = f->r;
  veilmark_context *context = f->ctx;
  apr_bucket *bucket;
  if (!context) {
    const veilmark_config *config = ap_get_module_config(r->per_dir_config, &veilmark_module);
    const char *kind = NULL, *why = left_alone(r, config, &kind);
    if (why || !(context = f->ctx = start(f, config, kind))) {
      if (why) ap_log_rerror(APLOG_MARK, APLOG_DEBUG, 0, r, "veilmark: left alone: %s", why);
      ap_remove_output_filter(f);
      return ap_pass_brigade(f->next, bb);
    }
  }
  while (!APR_BRIGADE_EMPTY(bb)) {
    const char *data;
    apr_size_t size;
    int fed;
    bucket = APR_BRIGADE_FIRST(bb);
    if (APR_BUCKET_IS_EOS(bucket)) return finish(f, context, bb);
    if (APR_BUCKET_IS_FLUSH(bucket)) {
      /* Nothing can go out before the end. */
      apr_bucket_delete(bucket);
      continue;
    }
    if (APR_BUCKET_IS_METADATA(bucket)) {
      ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: passed as it came: the body was broken off");
      return pass_as_it_came(f, context, bb);
    }
    if (apr_bucket_read(bucket, &data, &size, APR_BLOCK_READ) != APR_SUCCESS) {
      ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: passed as it came: the body could not be read");
      return pass_as_it_came(f, context, bb);
    }
    fed = veilmark_page_feed(context->page, data, size);
    APR_BUCKET_REMOVE(bucket);
    apr_bucket_setaside(bucket, r->pool);
    APR_BRIGADE_INSERT_TAIL(context->held, bucket);
    if (fed != VEILMARK_PAGE_OK) {
      veilmark_page_info info;
      veilmark_page_info_of(context->page, &info);
      ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "veilmark: passed as it came: %s", info.why ? info.why : "");
      return pass_as_it_came(f, context, bb);
    }
  }
  return APR_SUCCESS;
}

/* A subrequest's filters lead into those of its main request: its body (a
 * part that mod_include puts in a page) is rewritten there, with the page,
 * and not once more on its own. */
static void insert_filter(request_rec *r) {
  const veilmark_config *config = ap_get_module_config(r->per_dir_config, &veilmark_module);
  ap_filter_t *filter;
  if (config->enabled != 1) return;
  for (filter = r->output_filters; filter; filter = filter->next)
    if (strcasecmp(filter->frec->name, VEILMARK_FILTER) == 0) return;
  ap_add_output_filter(VEILMARK_FILTER, NULL, r, r->connection);
}

/* The filter reads the body before it is compressed, and after mod_include
 * has put the subrequests' bodies into it.  DEFLATE is CONTENT_SET, as is
 * the harness that AddOutputFilterByType (Debian's deflate.conf) wraps it
 * in, so a RESOURCE filter runs before either, however they were added.
 * INCLUDES is RESOURCE too, and filters of one type run in the order they
 * were added: this one is added after the core, mod_mime and mod_filter
 * have added theirs. */
static void register_hooks(apr_pool_t *pool) {
  static const char *const after[] = {"core.c", "mod_mime.c", "mod_filter.c", NULL};
  (void)pool;
  ap_register_output_filter(VEILMARK_FILTER, veilmark_filter, NULL, AP_FTYPE_RESOURCE);
  ap_hook_insert_filter(insert_filter, after, NULL, APR_HOOK_MIDDLE);
}

module AP_MODULE_DECLARE_DATA veilmark_module = {
    STANDARD20_MODULE_STUFF, create_config, merge_config, NULL, NULL, veilmark_commands, register_hooks,
    AP_MODULE_FLAG_NONE,
};
