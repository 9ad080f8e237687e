// The frameworks' types are declared here by the shape that the middleware
// uses, so that the package needs none of them installed.

/** The options of every middleware. */
export interface MiddlewareOptions {
  /** Character references alone: no filler comment anywhere, for pages that a framework hydrates. */
  referencesOnly?: boolean;
  /** Addresses published on purpose, left as they are. */
  allow?: string[];
  /** Patterns of URL paths to pass on as they are, as veilmark-page's --exclude: "/blog/" is "blog/index.html". */
  exclude?: string[];
  /** The largest body rewritten, in bytes (8 MiB by default); a larger one goes out as it came, and is counted. */
  maxSize?: number;
  /**
   * The seed of the filler comments: by default a new one from the system's random source for each response; a number
   * for every response; or { key } for one from the site's key and the URL's path and query, the same for a page each
   * time, so that a cache sees the same bytes.
   */
  seed?: number | { key: string };
}

/** How many responses a middleware has rewritten, read with no address in them, passed on larger than maxSize, or passed on unread. */
export interface MiddlewareCounts {
  rewritten: number;
  unchanged: number;
  tooLarge: number;
  passed: number;
}

interface Counted {
  readonly counts: MiddlewareCounts;
}

/** What the middleware uses of Node.js's request and response. */
export interface NodeRequest {
  method?: string;
  url?: string;
  originalUrl?: string;
}
export interface NodeResponse {
  statusCode: number;
  statusMessage: string;
  writeHead(...args: any[]): unknown;
  write(...args: any[]): boolean;
  end(...args: any[]): unknown;
  getHeader(name: string): number | string | string[] | undefined;
  setHeader(name: string, value: number | string | readonly string[]): unknown;
  hasHeader(name: string): boolean;
  removeHeader(name: string): void;
}

/** Express or Connect middleware: app.use(express(options)). */
export function express(options?: MiddlewareOptions): ((req: NodeRequest, res: NodeResponse, next: (error?: unknown) => void) => void) & Counted;
export const connect: typeof express;

/** What the middleware uses of Koa's context. */
export interface KoaContext {
  method: string;
  url: string;
  originalUrl?: string;
  status: number;
  body: unknown;
  length?: number;
  respond?: boolean;
  response: { get(name: string): string | string[] | number | undefined };
  set(name: string, value: string): void;
  remove(name: string): void;
}
/** Koa middleware: app.use(koa(options)), before the middleware that makes the bodies. */
export function koa(options?: MiddlewareOptions): ((ctx: KoaContext, next: () => Promise<unknown>) => Promise<void>) & Counted;

/** What the plug-in uses of a Fastify instance. */
export interface FastifyInstanceLike {
  addHook(name: "onSend", hook: (request: any, reply: any, payload: unknown) => Promise<unknown>): unknown;
}
/** A Fastify plug-in that covers the whole server: await app.register(fastify(options)). */
export function fastify(options?: MiddlewareOptions): ((instance: FastifyInstanceLike) => Promise<void>) & Counted;

/** What the middleware uses of Hono's context. */
export interface HonoContext {
  req: { raw: Request };
  res: Response | undefined;
}
/** Hono middleware: app.use(hono(options)). */
export function hono(options?: MiddlewareOptions): ((c: HonoContext, next: () => Promise<void>) => Promise<void>) & Counted;

/** SvelteKit's handle hook: export const handle = sveltekit(options) in src/hooks.server.js. */
export function sveltekit(options?: MiddlewareOptions): ((input: {
  event: { request: Request };
  resolve: (event: any, opts?: any) => Response | Promise<Response>;
}) => Promise<Response>) & Counted;

/** Astro's middleware: export const onRequest = astro(options) in src/middleware.js. */
export function astro(options?: MiddlewareOptions): ((context: { request: Request },
  next: () => Promise<Response>) => Promise<Response>) & Counted;

/** What the plug-in uses of Nitro's app and its rendered response. */
export interface NitroRenderResponse {
  body?: unknown;
  statusCode?: number;
  headers?: Record<string, string | number | string[] | undefined>;
}
export interface NitroAppLike {
  hooks: { hook(name: "render:response", hook: (response: NitroRenderResponse, context: { event: any }) => void): unknown };
}
/** A Nitro plug-in (Nuxt's server/plugins/veilmark.js): export default nitro(options). */
export function nitro(options?: MiddlewareOptions): ((nitroApp: NitroAppLike) => void) & Counted;
