// What the stand-in back end in the page and the development server's driver relay say to
// each other over Vite's own WebSocket. The requests are the driver's own lines.

/** Page to server: one request line for the driver of this page's session. */
export interface DriverRequestMessage {
  session: string;
  id: number;
  request: Record<string, unknown>;
}

export interface DriverEvent {
  event: string;
  target: string | null;
  payload: unknown;
}

/** Server to page: the events the request caused, then its result or its error text. */
export type DriverReplyMessage = { session: string; id: number; events: DriverEvent[] } & ({ ok: unknown } | { err: string });

export const REQUEST = "tandlet:driver-request";
export const REPLY = "tandlet:driver-reply";
