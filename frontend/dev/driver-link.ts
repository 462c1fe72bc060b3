// The page's end of the development server's link to the in-memory back end: request lines
// out, their events and results back, one session per stand-in back end.
import { type DriverEvent, type DriverReplyMessage, type DriverRequestMessage, REPLY, REQUEST } from "./driver-protocol";

type Waiting = { resolve: (value: unknown) => void; reject: (error: Error) => void };

const NO_SERVER = "The timer runs in the in-memory back end, which only the development server (npm run dev) reaches.";

export class DriverLink {
  private readonly session = crypto.randomUUID();
  private nextId = 1;
  private waiting = new Map<number, Waiting>();

  /** `onEvent` sees every event a request caused, in order, before the request settles. */
  constructor(private readonly onEvent: (event: DriverEvent) => void) {
    import.meta.hot?.on(REPLY, (reply: DriverReplyMessage) => {
      if (reply.session !== this.session) return;
      const waiting = this.waiting.get(reply.id);
      if (!waiting) return;
      this.waiting.delete(reply.id);
      for (const event of reply.events) this.onEvent(event);
      if ("err" in reply) waiting.reject(new Error(reply.err));
      else waiting.resolve(reply.ok);
    });
  }

  /** One driver request line (`{op, ...}`); its result, or its error text as an Error. */
  request(line: Record<string, unknown>): Promise<unknown> {
    const hot = import.meta.hot;
    if (!hot) return Promise.reject(new Error(NO_SERVER));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      hot.send(REQUEST, { session: this.session, id, request: line } satisfies DriverRequestMessage);
    });
  }

  /** A command as the page of window `window` sends it. */
  invoke(window: string, cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    return this.request({ op: "invoke", window, cmd, args });
  }
}
