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
