import { render } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { chooseKind, notchAlertText, RenderBoundary } from "../src/app";
import { CommandError, dispatch, follow, invoke, isNotHosted, listen } from "../src/bridge/client";
import { flush } from "./fakes";

afterEach(() => {
  delete window.webkit;
});

function host(reply: (cmd: string, args: Record<string, unknown>) => Promise<unknown>) {
  const postMessage = vi.fn(({ cmd, args }: { cmd: string; args: Record<string, unknown> }) => reply(cmd, args));
  window.webkit = { messageHandlers: { tandlet: { postMessage } } };
  return postMessage;
}

describe("commands", () => {
  it("sends {cmd, args} and parses the JSON text reply, keeping key order", async () => {
    const post = host(async () => '{"phase":"focus","remainingSeconds":5,"a":1}');
    const reply = await invoke<Record<string, unknown>>("timer_start", { x: 1 });
    expect(post).toHaveBeenCalledWith({ cmd: "timer_start", args: { x: 1 } });
    expect(Object.keys(reply)).toEqual(["phase", "remainingSeconds", "a"]);
    host(async () => "null");
    expect(await invoke("settings_open")).toBeNull();
  });

  it("rejects with the back end's error text unchanged, as an Error", async () => {
    host(async () => {
      throw "Only Settings can request an update check";
    });
    const error = await invoke("update_open", { manual: true }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("Only Settings can request an update check");
    expect(isNotHosted(error)).toBe(false);
  });

  it("rejects with the back end's {kind, message} as a CommandError whose text is the message", async () => {
    const cases: [unknown, string, string | null][] = [
      [new Error('{"kind":"refused","message":"Only Settings can request an update check"}'), "Only Settings can request an update check", "refused"],
      ['{"kind":"network","message":"Update check timed out after 15000 ms"}', "Update check timed out after 15000 ms", "network"],
      // bare texts stay bare, even those that look like JSON
      [new Error("{not json"), "{not json", null],
      ['{"message":"no kind"}', '{"message":"no kind"}', null],
      ["plain", "plain", null],
    ];
    for (const [rejection, message, kind] of cases) {
      host(async () => {
        throw rejection;
      });
      const error = await invoke("update_open").catch((e: unknown) => e);
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).message).toBe(message);
      if (kind === null) expect(error).not.toBeInstanceOf(CommandError);
      else expect(error).toMatchObject({ kind, message });
    }
  });

  it("rejects every call with a recognisable not-hosted error without the bridge", async () => {
    const error = await invoke("settings_get").catch((e: unknown) => e);
    expect(isNotHosted(error)).toBe(true);
  });
});

describe("events", () => {
  it("delivers dispatched payloads to every subscriber until unsubscribed", async () => {
    const a = vi.fn();
    const b = vi.fn();
    const offA = await listen("timer:tick", a);
    await listen("timer:tick", b);
    window.__tandletDispatch?.("timer:tick", { remainingSeconds: 3 });
    offA();
    dispatch("timer:tick", { remainingSeconds: 2 });
    dispatch("settings:changed", {});
    expect(a.mock.calls).toEqual([[{ remainingSeconds: 3 }]]);
    expect(b).toHaveBeenCalledTimes(2);
  });

  it("keeps a failing handler from stopping the others", async () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const after = vi.fn();
    await listen("x:y", () => {
      throw new Error("boom");
    });
    await listen("x:y", after);
    dispatch("x:y", 1);
    expect(after).toHaveBeenCalledWith(1);
    spy.mockRestore();
  });

  it("tells the back end when the first subscriber comes and the last one goes, and waits for it", async () => {
    const told: string[] = [];
    let answer: (() => void) | undefined;
    host((cmd, args) => {
      told.push(`${cmd} ${String(args.event)}`);
      if (cmd !== "event:listen") return Promise.resolve("null");
      return new Promise((resolve) => (answer = () => resolve("null")));
    });
    let subscribed = false;
    const first = listen("x:listened", () => undefined).then((off) => ((subscribed = true), off));
    const second = listen("x:listened", () => undefined);
    await flush();
    expect(told).toEqual(["event:listen x:listened"]);
    expect(subscribed).toBe(false); // not before the back end knows
    answer?.();
    const [offFirst, offSecond] = await Promise.all([first, second]);
    offFirst();
    offFirst(); // a second release changes nothing
    expect(told).toEqual(["event:listen x:listened"]);
    offSecond();
    await flush();
    expect(told).toEqual(["event:listen x:listened", "event:unlisten x:listened"]);
  });

  it("goes on as if every event came when the host refuses to hear of listening", async () => {
    host(async (cmd) => {
      if (cmd.startsWith("event:")) throw new Error(`${cmd} not allowed: the window's capability does not grant it`);
      return "null";
    });
    const handler = vi.fn();
    const off = await listen("x:refused", handler);
    dispatch("x:refused", 7);
    off();
    await flush();
    expect(handler).toHaveBeenCalledWith(7);
  });

  it("is silent once torn down, even before the subscription was in place", async () => {
    const handler = vi.fn();
    const stop = follow("notch:unavailable", handler);
    stop();
    await flush();
    dispatch("notch:unavailable", { fallbackReason: null });
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("page root", () => {
  it.each([
    ["?window=notch", "popover", "notch"],
    ["", "popover", "popover"],
    ["?other=1", null, "main"],
    ["?window=", null, "main"],
  ])("search %s with label %s shows %s", (search, label, kind) => {
    expect(chooseKind(search, label)).toBe(kind);
  });

  it("adds the reason to the notch alert only when there is one", () => {
    const base = "Notch mode is unavailable on this display. Tandlet will stay in the panel.";
    expect(notchAlertText({ fallbackReason: "No notch" })).toBe(`${base}\n\nReason: No notch`);
    expect(notchAlertText({ fallbackReason: "" })).toBe(base);
    expect(notchAlertText(null)).toBe(base);
  });

  it("replaces a failing view with one line and logs the failure", async () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Broken = () => {
      throw new Error("bad view");
    };
    const root = document.createElement("div");
    render(
      <RenderBoundary>
        <Broken />
      </RenderBoundary>,
      root,
    );
    await flush();
    expect(root.textContent).toBe("Timer failed to render.");
    expect(spy).toHaveBeenCalledWith("Tandlet render failed", expect.any(Error));
    spy.mockRestore();
  });
});
