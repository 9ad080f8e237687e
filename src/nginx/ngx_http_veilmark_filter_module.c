/* nginx's filter of responses through veilmark's page rewriter: a page, a
 * feed or a JSON document comes out with every address hidden, as
 * "veilmark-page --seed=N" writes it.
 *
 * The body is gathered whole and the response header held back until the
 * rewrite is done, so that the header can say the rewrite's length.  The
 * filter stands before gzip in the chain (nginx's default place for a
 * dynamic filter, just before the copy filter), so it reads the body
 * uncompressed and gzip compresses what it writes.  A response it cannot
 * read goes by untouched: one already encoded, a range, one without a body,
 * one of a type not listed, one larger than the limit, and one that ends
 * before its end (an upstream cut short), which the client gets as it
 * came. */
#include <ngx_config.h>
#include <ngx_core.h>
#include <ngx_http.h>

#include "capi/veilmark_page.h"

#define VEILMARK_FORM_DEFAULT 0
#define VEILMARK_FORM_REFERENCES 1

typedef struct {
  ngx_flag_t enable;
  ngx_hash_t types;
  ngx_array_t *types_keys;
  size_t max_size;
  ngx_uint_t form;
  ngx_str_t seed_key; /* data is null when no key is set */
} ngx_http_veilmark_loc_conf_t;

typedef struct {
  veilmark_page *page;
  ngx_uint_t sent; /* the header and what is waiting have gone on */
} ngx_http_veilmark_ctx_t;

static ngx_int_t ngx_http_veilmark_init(ngx_conf_t *cf);
static void *ngx_http_veilmark_create_loc_conf(ngx_conf_t *cf);
static char *ngx_http_veilmark_merge_loc_conf(ngx_conf_t *cf, void *parent, void *child);
static void ngx_http_veilmark_ended(void *data);

static ngx_conf_enum_t ngx_http_veilmark_forms[] = {
    {ngx_string("default"), VEILMARK_FORM_DEFAULT},
    {ngx_string("references"), VEILMARK_FORM_REFERENCES},
    {ngx_null_string, 0},
};

/* The types read when veilmark_types is not given: pages, feeds (RSS,
 * Atom and XML at large) and JSON, each as the rewriter reads its kind. */
static ngx_str_t ngx_http_veilmark_default_types[] = {
    ngx_string("text/html"),           ngx_string("application/xhtml+xml"), ngx_string("application/rss+xml"),
    ngx_string("application/atom+xml"), ngx_string("application/xml"),      ngx_string("text/xml"),
    ngx_string("application/json"),    ngx_string("application/ld+json"),   ngx_string("application/feed+json"),
    ngx_null_string,
};

static ngx_command_t ngx_http_veilmark_commands[] = {
    {ngx_string("veilmark"), NGX_HTTP_MAIN_CONF | NGX_HTTP_SRV_CONF | NGX_HTTP_LOC_CONF | NGX_CONF_FLAG,
     ngx_conf_set_flag_slot, NGX_HTTP_LOC_CONF_OFFSET, offsetof(ngx_http_veilmark_loc_conf_t, enable), NULL},
    {ngx_string("veilmark_types"), NGX_HTTP_MAIN_CONF | NGX_HTTP_SRV_CONF | NGX_HTTP_LOC_CONF | NGX_CONF_1MORE,
     ngx_http_types_slot, NGX_HTTP_LOC_CONF_OFFSET, offsetof(ngx_http_veilmark_loc_conf_t, types_keys),
     &ngx_http_html_default_types[0]},
    {ngx_string("veilmark_max_size"), NGX_HTTP_MAIN_CONF | NGX_HTTP_SRV_CONF | NGX_HTTP_LOC_CONF | NGX_CONF_TAKE1,
     ngx_conf_set_size_slot, NGX_HTTP_LOC_CONF_OFFSET, offsetof(ngx_http_veilmark_loc_conf_t, max_size), NULL},
    {ngx_string("veilmark_form"), NGX_HTTP_MAIN_CONF | NGX_HTTP_SRV_CONF | NGX_HTTP_LOC_CONF | NGX_CONF_TAKE1,
     ngx_conf_set_enum_slot, NGX_HTTP_LOC_CONF_OFFSET, offsetof(ngx_http_veilmark_loc_conf_t, form),
     &ngx_http_veilmark_forms},
    {ngx_string("veilmark_seed_key"), NGX_HTTP_MAIN_CONF | NGX_HTTP_SRV_CONF | NGX_HTTP_LOC_CONF | NGX_CONF_TAKE1,
     ngx_conf_set_str_slot, NGX_HTTP_LOC_CONF_OFFSET, offsetof(ngx_http_veilmark_loc_conf_t, seed_key), NULL},
    ngx_null_command,
};

static ngx_http_module_t ngx_http_veilmark_filter_module_ctx = {
    NULL,                              /* preconfiguration */
    ngx_http_veilmark_init,            /* postconfiguration */
    NULL,                              /* create main configuration */
    NULL,                              /* init main configuration */
    NULL,                              /* create server configuration */
    NULL,                              /* merge server configuration */
    ngx_http_veilmark_create_loc_conf, /* create location configuration */
    ngx_http_veilmark_merge_loc_conf,  /* merge location configuration */
};

ngx_module_t ngx_http_veilmark_filter_module = {
    NGX_MODULE_V1,
    &ngx_http_veilmark_filter_module_ctx, /* module context */
    ngx_http_veilmark_commands,           /* module directives */
    NGX_HTTP_MODULE,                      /* module type */
    NULL,                                 /* init master */
    NULL,                                 /* init module */
    NULL,                                 /* init process */
    NULL,                                 /* init thread */
    NULL,                                 /* exit thread */
    NULL,                                 /* exit process */
    NULL,                                 /* exit master */
    NGX_MODULE_V1_PADDING};

static ngx_http_output_header_filter_pt ngx_http_next_header_filter;
static ngx_http_output_body_filter_pt ngx_http_next_body_filter;

/* Whether the response as the handler made it is one the rewriter can
 * read.  A Range request for a file would come back as the file's bytes
 * at that range, which the rewrite would move, so it is left alone. */
static ngx_uint_t ngx_http_veilmark_readable(ngx_http_request_t *r, ngx_http_veilmark_loc_conf_t *conf) {
  ngx_table_elt_t *encoding = r->headers_out.content_encoding;
  ngx_uint_t status = r->headers_out.status;
  if (!conf->enable || r != r->main || r->header_only || r->method == NGX_HTTP_HEAD) return 0;
  if (status < NGX_HTTP_OK || status == NGX_HTTP_NO_CONTENT || status == NGX_HTTP_PARTIAL_CONTENT ||
      status == NGX_HTTP_NOT_MODIFIED)
    return 0;
  if (encoding != NULL && encoding->value.len != 0 &&
      !(encoding->value.len == 8 && ngx_strncasecmp(encoding->value.data, (u_char *)"identity", 8) == 0))
    return 0;
  if (r->headers_in.range != NULL && r->allow_ranges) return 0;
  return ngx_http_test_content_type(r, &conf->types) != NULL;
}

/* A NUL-ended copy of s from the request's pool; null when memory ran out. */
static char *ngx_http_veilmark_c_string(ngx_http_request_t *r, ngx_str_t *s) {
  char *copy = ngx_pnalloc(r->pool, s->len + 1);
  if (copy != NULL) *ngx_cpymem(copy, s->data, s->len) = '\0';
  return copy;
}

/* The charset parameter of a Content-Type ("text/html; charset=latin1"
 * gives "latin1"), or an empty string. */
static char *ngx_http_veilmark_charset(ngx_http_request_t *r, const char *content_type) {
  u_char *at = ngx_strcasestrn((u_char *)content_type, (char *)"charset=", 8 - 1);
  ngx_str_t label = ngx_null_string;
  if (at != NULL) {
    label.data = at + 8;
    if (*label.data == '"') label.data++;
    while (label.data[label.len] != '\0' && ngx_strchr("\"; \t", label.data[label.len]) == NULL) label.len++;
  }
  return ngx_http_veilmark_c_string(r, &label);
}

static void ngx_http_veilmark_free(void *data) { veilmark_page_free(data); }

/* A rewriter for the response, freed with the request; null when the
 * response goes by as it is. */
static veilmark_page *ngx_http_veilmark_page(ngx_http_request_t *r, ngx_http_veilmark_loc_conf_t *conf) {
  veilmark_page_options options;
  ngx_pool_cleanup_t *cleanup = ngx_pool_cleanup_add(r->pool, 0);
  char *content_type = ngx_http_veilmark_c_string(r, &r->headers_out.content_type);
  const char *error = NULL;
  if (cleanup == NULL || content_type == NULL) return NULL;
  veilmark_page_options_init(&options);
  options.kind = veilmark_page_kind_of_media_type(content_type);
  if (options.kind == NULL) options.kind = "text";
  options.encoding_label = ngx_http_veilmark_charset(r, content_type);
  if (options.encoding_label == NULL) return NULL;
  options.references_only = conf->form == VEILMARK_FORM_REFERENCES;
  options.max_size = conf->max_size;
  if (conf->seed_key.data != NULL) {
    /* The host and the URI as the client sent it, query and all: the
     * same page, the same bytes, in every worker and server. */
    ngx_str_t *host = &r->headers_in.server;
    u_char *url = ngx_pnalloc(r->pool, host->len + r->unparsed_uri.len);
    if (url == NULL) return NULL;
    ngx_memcpy(ngx_cpymem(url, host->data, host->len), r->unparsed_uri.data, r->unparsed_uri.len);
    options.fixed_seed = 1;
    options.seed = veilmark_page_keyed_seed((const char *)conf->seed_key.data, conf->seed_key.len, (const char *)url,
                                            host->len + r->unparsed_uri.len);
  }
  cleanup->data = veilmark_page_new(&options, &error);
  if (cleanup->data == NULL) {
    ngx_log_error(NGX_LOG_INFO, r->connection->log, 0, "veilmark: passed through unchanged, %s",
                  error != NULL ? error : "out of memory");
    return NULL;
  }
  cleanup->handler = ngx_http_veilmark_free;
  return cleanup->data;
}

static ngx_int_t ngx_http_veilmark_header_filter(ngx_http_request_t *r) {
  ngx_http_veilmark_loc_conf_t *conf = ngx_http_get_module_loc_conf(r, ngx_http_veilmark_filter_module);
  ngx_http_veilmark_ctx_t *ctx;
  ngx_http_cleanup_t *ended;
  if (!ngx_http_veilmark_readable(r, conf)) return ngx_http_next_header_filter(r);
  ctx = ngx_pcalloc(r->pool, sizeof *ctx);
  if (ctx == NULL) return NGX_ERROR;
  ctx->page = ngx_http_veilmark_page(r, conf);
  if (ctx->page == NULL) return ngx_http_next_header_filter(r);
  ended = ngx_http_cleanup_add(r, 0);
  if (ended == NULL) return NGX_ERROR;
  ended->handler = ngx_http_veilmark_ended;
  ended->data = r;
  ngx_http_set_ctx(r, ctx, ngx_http_veilmark_filter_module);
  r->filter_need_in_memory = 1;
  /* The header goes on with the body, once it is known. */
  return NGX_OK;
}

/* Sends the header, then what the rewriter has waiting, then rest: the
 * whole rewrite when last is set, else the start of a body passed through
 * with the rest of it behind. */
static ngx_int_t ngx_http_veilmark_send(ngx_http_request_t *r, ngx_http_veilmark_ctx_t *ctx, ngx_chain_t *rest,
                                        ngx_uint_t last) {
  veilmark_page_info info;
  const char *data;
  size_t size;
  ngx_int_t rc;
  ngx_chain_t *out = rest;
  veilmark_page_output(ctx->page, &data, &size);
  veilmark_page_info_of(ctx->page, &info);
  ctx->sent = 1;
  if (info.passed) {
    ngx_log_error(NGX_LOG_INFO, r->connection->log, 0, "veilmark: passed through unchanged, %s", info.why);
  } else {
    ngx_log_error(NGX_LOG_INFO, r->connection->log, 0, "veilmark: %uz hidden, %uz left exposed", info.hidden,
                  info.exposed);
  }
  if (info.changed) {
    ngx_http_clear_content_length(r);
    ngx_http_clear_accept_ranges(r);
    r->headers_out.content_length_n = size;
    ngx_http_weak_etag(r);
  }
  rc = ngx_http_next_header_filter(r);
  if (rc == NGX_ERROR || rc > NGX_OK || r->header_only) return rc;
  if (size != 0 || last) {
    ngx_buf_t *b = ngx_calloc_buf(r->pool);
    out = ngx_alloc_chain_link(r->pool);
    if (b == NULL || out == NULL) return NGX_ERROR;
    /* The rewriter's bytes, kept until the request's pool is freed. */
    b->pos = (u_char *)data;
    b->last = (u_char *)data + size;
    b->memory = size != 0;
    b->last_buf = last;
    b->last_in_chain = last;
    out->buf = b;
    out->next = rest;
  }
  return out == NULL ? NGX_OK : ngx_http_next_body_filter(r, out);
}

/* A request ended before its body did (an upstream that closed early or
 * whose chunks nginx could not read, a handler's error): the header and
 * the body so far go out as they came, before nginx closes the
 * connection, as they would have without the filter. */
static void ngx_http_veilmark_ended(void *data) {
  ngx_http_request_t *r = data;
  ngx_http_veilmark_ctx_t *ctx = ngx_http_get_module_ctx(r, ngx_http_veilmark_filter_module);
  ngx_chain_t *flush;
  if (ctx == NULL || ctx->sent || r->connection->error) return;
  flush = ngx_alloc_chain_link(r->pool);
  if (flush == NULL || (flush->buf = ngx_calloc_buf(r->pool)) == NULL) return;
  flush->buf->flush = 1;
  flush->next = NULL;
  veilmark_page_pass(ctx->page);
  (void)ngx_http_veilmark_send(r, ctx, flush, 0);
}

static ngx_int_t ngx_http_veilmark_body_filter(ngx_http_request_t *r, ngx_chain_t *in) {
  ngx_http_veilmark_ctx_t *ctx = ngx_http_get_module_ctx(r, ngx_http_veilmark_filter_module);
  ngx_chain_t *cl;
  if (ctx == NULL || ctx->sent) return ngx_http_next_body_filter(r, in);
  for (cl = in; cl != NULL; cl = cl->next) {
    ngx_buf_t *b = cl->buf;
    if (ngx_buf_in_memory(b) && b->last > b->pos) {
      if (veilmark_page_feed(ctx->page, b->pos, b->last - b->pos) == VEILMARK_PAGE_PASSED)
        return ngx_http_veilmark_send(r, ctx, cl, 0);
      b->pos = b->last;
    }
    if (b->in_file) b->file_pos = b->file_last;
    if (b->last_buf) {
      veilmark_page_finish(ctx->page);
      return ngx_http_veilmark_send(r, ctx, NULL, 1);
    }
  }
  return NGX_OK;
}

static void *ngx_http_veilmark_create_loc_conf(ngx_conf_t *cf) {
  ngx_http_veilmark_loc_conf_t *conf = ngx_pcalloc(cf->pool, sizeof *conf);
  if (conf == NULL) return NULL;
  /* ngx_pcalloc leaves types_keys and seed_key unset. */
  conf->enable = NGX_CONF_UNSET;
  conf->max_size = NGX_CONF_UNSET_SIZE;
  conf->form = NGX_CONF_UNSET_UINT;
  return conf;
}

static char *ngx_http_veilmark_merge_loc_conf(ngx_conf_t *cf, void *parent, void *child) {
  ngx_http_veilmark_loc_conf_t *prev = parent;
  ngx_http_veilmark_loc_conf_t *conf = child;
  ngx_conf_merge_value(conf->enable, prev->enable, 0);
  ngx_conf_merge_size_value(conf->max_size, prev->max_size, 8 * 1024 * 1024);
  ngx_conf_merge_uint_value(conf->form, prev->form, VEILMARK_FORM_DEFAULT);
  if (conf->seed_key.data == NULL) conf->seed_key = prev->seed_key;
  return ngx_http_merge_types(cf, &conf->types_keys, &conf->types, &prev->types_keys, &prev->types,
                              ngx_http_veilmark_default_types);
}

static ngx_int_t ngx_http_veilmark_init(ngx_conf_t *cf) {
  (void)cf;
  ngx_http_next_header_filter = ngx_http_top_header_filter;
  ngx_http_top_header_filter = ngx_http_veilmark_header_filter;
  ngx_http_next_body_filter = ngx_http_top_body_filter;
  ngx_http_top_body_filter = ngx_http_veilmark_body_filter;
  return NGX_OK;
}
