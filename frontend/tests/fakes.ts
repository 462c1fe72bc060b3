// A back end whose replies the test releases by hand, one call at a time.
import type { Invoke } from "../src/bridge/client";

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export function fakeBackend() {
  const calls: PendingCall[] = [];
  const call: Invoke = <T>(cmd: string, args: Record<string, unknown> = {}) =>
    new Promise<T>((resolve, reject) => {
      calls.push({ cmd, args, resolve: resolve as (v: unknown) => void, reject });
    });
  return { calls, call };
}

/** Lets every pending promise callback run. */
export const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export type Reply = unknown | Error | ((args: Record<string, unknown>) => unknown);

export interface Host {
  calls: { cmd: string; args: Record<string, unknown> }[];
  replies: Record<string, Reply>;
}

/** A failure as the application's bridge rejects it: the back end's kind and its text. */
export function backEndError(kind: string, message: string): Error {
  return new Error(JSON.stringify({ kind, message }));
}

/** Installs a stand-in bridge answering each command from `replies`, recording every call. */
export function host(replies: Record<string, Reply>): Host {
  const h: Host = { calls: [], replies };
  window.webkit = {
    messageHandlers: {
      tandlet: {
        postMessage: async ({ cmd, args }) => {
          h.calls.push({ cmd, args });
          let reply = h.replies[cmd];
          if (typeof reply === "function") reply = await reply(args);
          if (reply instanceof Error) throw reply;
          return JSON.stringify(reply ?? null);
        },
      },
    },
  };
  return h;
}
