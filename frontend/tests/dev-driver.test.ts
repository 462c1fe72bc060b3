// @vitest-environment node
// The development server's in-memory back end: answers in order with the events each request
// caused, and a driver that is missing or stops says how to get a working one.
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { coalesceTicks, headlessBinary } from "../dev/driver-plugin";
import type { DriverEvent } from "../dev/driver-protocol";
import { HeadlessDriver } from "../dev/headless-driver";

const quiet = () => undefined;
const tick = (remainingSeconds: number, target: string | null = null): DriverEvent => ({ event: "timer:tick", target, payload: { remainingSeconds } });
const phase: DriverEvent = { event: "timer:phase-changed", target: null, payload: {} };

describe("the driver of the development server", () => {
  it("answers each request with its own events, in order", async () => {
    const driver = new HeadlessDriver(headlessBinary(fileURLToPath(new URL("..", import.meta.url))), quiet);
    try {
      const [start, ticks, bad] = await Promise.all([
        driver.request({ op: "invoke", window: "popover", cmd: "timer_start", args: {} }),
        driver.request({ op: "tick", count: 2 }),
        driver.request({ op: "no such op" }),
      ]);
      expect(start.events.map((e) => e.event)).toEqual(["timer:tick"]);
      expect(start).toMatchObject({ ok: { phase: "focus", isRunning: true } });
      expect(ticks.events.map((e) => (e.payload as { remainingSeconds: number }).remainingSeconds)).toEqual([1499, 1498]);
      expect(ticks).toMatchObject({ ok: { remainingSeconds: 1498 } });
      expect(bad).toMatchObject({ events: [] });
      expect("err" in bad).toBe(true);
    } finally {
      await driver.close();
    }
  });

  it.each([
    ["missing", "/nonexistent/tandlet-headless", /\/nonexistent\/tandlet-headless is missing: build it with `make build`/],
    ["stopped", "/bin/false", /\/bin\/false stopped \(exit status 1\): rebuild it with `make build`/],
  ])("names `make build` when the driver is %s", async (_, binary, text) => {
    const driver = new HeadlessDriver(binary, quiet);
    const answer = await driver.request({ op: "tick" });
    expect("err" in answer && answer.err).toMatch(text);
    expect("err" in (await driver.request({ op: "tick" }))).toBe(true);
    await driver.close();
  });

  it.each([
    ["a run of ticks becomes its last", [tick(3), tick(2), tick(1)], [tick(1)]],
    ["a phase change stays between the ticks around it", [tick(2), tick(60), phase, tick(59)], [tick(60), phase, tick(59)]],
    ["ticks to different windows are kept", [tick(2, "notch"), tick(1)], [tick(2, "notch"), tick(1)]],
  ])("coalesces ticks: %s", (_, events, kept) => {
    expect(coalesceTicks(events)).toEqual(kept);
  });
});
