// Page side of the bridge to the back end.
//
// Commands go through the WebKit message handler "tandlet" and come back as a JSON
// text, parsed here so that object key order survives. Events are pushed by the back
// end through window.__tandletDispatch; the page keeps its own subscriber registry.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type Args = Record<string, unknown>;

interface MessageHandler {
  postMessage(message: { cmd: string; args: Args }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tandlet?: MessageHandler } };
    __tandletDispatch?: (name: string, payload: unknown) => void;
    __TANDLET_WINDOW_LABEL__?: string;
    __tandletBootWindow?: string | null;
  }
}

export const NOT_HOSTED_MESSAGE = "Tandlet is not hosted by the application";

/** Raised for every command when the page runs outside the application (a plain browser). */
export class NotHostedError extends Error {
  readonly notHosted = true;
  constructor() {
    super(NOT_HOSTED_MESSAGE);
    this.name = "NotHostedError";
  }
}

export function isNotHosted(error: unknown): boolean {
  return error instanceof NotHostedError || (error as { notHosted?: unknown } | null)?.notHosted === true;
}

/** The text of a failure as the back end wrote it. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}

/**
 * A command that failed in the back end: `message` is its error text unchanged, `kind` the
 * back end's word for what sort of failure it was ("invalidArgument", "notFound",
 * "unavailable", "refused", "io", "corrupt", "network", "signature" or "failed").
 */
export class CommandError extends Error {
  constructor(
    message: string,
    readonly kind: string,
  ) {
    super(message);
    this.name = "CommandError";
  }
}

/**
 * The back end rejects a command with the JSON text {kind, message}; a host that rejects with
 * a bare text (a stand-in bridge) gives a plain Error with that text.
 */
export function commandFailure(error: unknown): Error {
  const text = errorText(error);
  if (text.startsWith("{")) {
    try {
      const failure = JSON.parse(text) as { kind?: unknown; message?: unknown } | null;
      if (typeof failure?.kind === "string" && typeof failure.message === "string") return new CommandError(failure.message, failure.kind);
    } catch {
      // not the back end's shape: a bare text after all
    }
  }
  return error instanceof Error ? error : new Error(text);
}

function messageHandler(): MessageHandler | null {
  return typeof window === "undefined" ? null : (window.webkit?.messageHandlers?.tandlet ?? null);
}

export function isHosted(): boolean {
  return messageHandler() !== null;
}

/** The back end answers with JSON text; a missing or empty answer means null. */
export function parseReply(reply: unknown): unknown {
  if (reply === undefined || reply === null || reply === "") return null;
  if (typeof reply === "string") return JSON.parse(reply);
  return reply;
}

export type Invoke = <T = unknown>(cmd: string, args?: Args) => Promise<T>;

export const invoke: Invoke = async <T>(cmd: string, args: Args = {}): Promise<T> => {
  const handler = messageHandler();
  if (!handler) throw new NotHostedError();
  let reply: unknown;
  try {
    reply = await handler.postMessage({ cmd, args });
  } catch (error) {
    throw commandFailure(error);
  }
  return parseReply(reply) as T;
};

// ---- events ---------------------------------------------------------------

export type EventHandler = (payload: unknown) => void;
export type Listen = (event: string, handler: EventHandler) => Promise<() => void>;

const subscribers = new Map<string, Set<EventHandler>>();
// The back end sends an event only to pages that listen to it. For each name with
// subscribers: the settlement of telling it so, which every subscription waits for.
const listening = new Map<string, Promise<void>>();

const ignore = () => undefined;

/**
 * Tells the back end that this page listens to the event (or no longer does). A host
 * without these facilities rejects them; the page then goes on as if every event came.
 */
function tellListening(event: string, on: boolean): Promise<void> {
  return invoke(on ? "event:listen" : "event:unlisten", { event }).then(ignore, ignore);
}

export function dispatch(name: string, payload: unknown): void {
  const handlers = subscribers.get(name);
  if (!handlers) return;
  // Copy: a handler may unsubscribe itself or others while we iterate.
  for (const handler of [...handlers]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`Tandlet event handler for ${name} failed`, error);
    }
  }
}

if (typeof window !== "undefined") window.__tandletDispatch = dispatch;

/**
 * Subscribes to an event from any sender. Resolves once the back end knows this page
 * listens, so anything asked after that cannot miss an event sent in between.
 */
export const listen: Listen = (event, handler) => {
  let handlers = subscribers.get(event);
  if (!handlers) {
    subscribers.set(event, (handlers = new Set()));
    listening.set(event, tellListening(event, true));
  }
  const own = handlers;
  // Wrap so that the same function subscribed twice gets two independent handles.
  const entry: EventHandler = (payload) => handler(payload);
  own.add(entry);
  const told = listening.get(event) ?? Promise.resolve();
  return told.then(() => () => {
    if (!own.delete(entry) || own.size > 0 || subscribers.get(event) !== own) return;
    subscribers.delete(event);
    listening.delete(event);
    void tellListening(event, false);
  });
};

/**
 * Follows an event with the torn-down pattern: the returned function tears down; a handle
 * that arrives after teardown is released at once, and the handler is silent once torn
 * down. A failed subscription is passed to `onFailed` (ignored by default).
 */
export function follow(
  event: string,
  handler: EventHandler,
  options: { listen?: Listen; onSubscribed?: () => void; onFailed?: (error: unknown) => void } = {},
): () => void {
  let tornDown = false;
  let release: (() => void) | null = null;
  (options.listen ?? listen)(event, (payload) => {
    if (!tornDown) handler(payload);
  }).then(
    (unlisten) => {
      if (tornDown) unlisten();
      else {
        release = unlisten;
        options.onSubscribed?.();
      }
    },
    (error) => {
      if (!tornDown) options.onFailed?.(error);
    },
  );
  return () => {
    tornDown = true;
    release?.();
    release = null;
  };
}

/** The label the back end injected for this page's window, if any. */
export function windowLabel(): string | null {
  if (typeof window === "undefined") return null;
  const label = window.__TANDLET_WINDOW_LABEL__;
  return typeof label === "string" && label !== "" ? label : null;
}
