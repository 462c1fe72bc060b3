// @vitest-environment node
// The development server's stand-in back end hands the settings, the preferences beside them
// and the focus history to the in-memory back end, whose answers (and events) the pages get;
// the made-up history and the preset settings go in before anything is answered.
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { type ConnectDriver, DevBackend, type DriverRequests } from "../dev/backend";
import { headlessBinary } from "../dev/driver-plugin";
import { HeadlessDriver } from "../dev/headless-driver";
import { localDateKey } from "../src/format/date";
import { DEFAULT_SETTINGS } from "../src/stores/settings";

const drivers: HeadlessDriver[] = [];
const links: DriverRequests[] = [];
/** Every command sent to the in-memory back end, in order. */
const sent: string[] = [];
afterEach(async () => {
  links.length = 0;
  sent.length = 0;
  await Promise.all(drivers.splice(0).map((d) => d.close()));
});

/** The development server's relay without the socket: each request's events, then its answer. */
const direct: ConnectDriver = (onEvent) => {
  const driver = new HeadlessDriver(headlessBinary(fileURLToPath(new URL("..", import.meta.url))), () => undefined);
  drivers.push(driver);
  const link: DriverRequests = {
    async request(line) {
      if (line.op === "invoke") sent.push(String(line.cmd));
      const answer = await driver.request(line);
      answer.events.forEach(onEvent);
      if ("err" in answer) throw new Error(answer.err);
      return answer.ok;
    },
  };
  links.push(link);
  return link;
};

function start(history: string | null = "empty") {
  const backend = new DevBackend(direct);
  backend.useHistory(history);
  const events: { name: string; payload: unknown; label: string }[] = [];
  for (const label of ["settings", "popover"]) backend.attach({ label, deliver: (name, json) => events.push({ name, payload: JSON.parse(json), label }) });
  return { backend, events };
}

const today = () => localDateKey(new Date());

describe("the development server's stand-in back end", () => {
  it("saves and reads the settings in the in-memory back end, which normalises them and tells every page", async () => {
    const { backend, events } = start();
    backend.preset({ pixelTheme: "neon", language: "zh" });
    expect(await backend.handle("settings", "settings_get", {})).toMatchObject({ pixelTheme: "neon", language: "zh" });
    const saved = await backend.handle("settings", "settings_save", {
      settings: { ...DEFAULT_SETTINGS, petSpecies: "whitePup", displayMode: "notch", focusMinutes: 40 },
    });
    // A retired species becomes the tomato, and Linux has no notch: the back end's own rules.
    expect(saved).toMatchObject({ petSpecies: "tomato", displayMode: "notch", focusMinutes: 40 });
    expect(backend.settings).toEqual(saved);
    expect(events.filter((e) => e.name === "settings:changed").map((e) => e.label)).toEqual(["settings", "popover", "settings", "popover"]);
    expect(events.find((e) => e.name === "notch:unavailable")).toMatchObject({ label: "settings", payload: { fallbackReason: "screen-unavailable" } });
    expect(await backend.handle("popover", "timer_get_state", {})).toMatchObject({ phase: "idle", totalSeconds: 40 * 60 });
    await expect(Promise.resolve().then(() => backend.handle("settings", "settings_save", { settings: { focusMinutes: 30 } }))).rejects.toThrow(
      /missing field/,
    );
  });

  it("writes the made-up history only before the first history command", async () => {
    const { backend } = start(null);
    await backend.handle("settings", "settings_get", {});
    await backend.handle("popover", "timer_get_state", {});
    expect(sent).toEqual(["settings_get", "timer_get_state"]);
    await backend.handle("activity", "focus_streak", { today: today() });
    await backend.handle("activity", "focus_streak", { today: today() });
    expect(sent.filter((cmd) => cmd === "focus_session_save").length).toBeGreaterThan(50);
    expect(sent.slice(-2)).toEqual(["focus_streak", "focus_streak"]);
    expect(sent.indexOf("focus_streak")).toBe(sent.length - 2); // written once, before the first
  });

  it("keeps the preferences beside the settings in the in-memory back end", async () => {
    const { backend } = start();
    expect(await backend.handle("settings", "quiet_focus_set", { quietFocus: true })).toMatchObject({ quietFocus: true });
    expect(await backend.handle("settings", "away_preferences_set", { awayMinutes: 7 })).toMatchObject({ awayMinutes: 7 });
    expect(await backend.handle("settings", "desktop_pet_fullscreen_get", {})).toBe(true);
  });

  it.each([
    ["empty", 0],
    [null, 1],
    ["rich", 1],
  ])("answers the history of %s from the in-memory back end's own statistics", async (kind, some) => {
    const { backend } = start(kind);
    const statistics = (await backend.handle("activity", "focus_statistics", { today: today() })) as Record<string, number>;
    expect(Math.sign(statistics.totalSessions)).toBe(some);
    if (kind === "rich") expect(statistics.currentStreakDays).toBeGreaterThanOrEqual(40);
  });

  it("breaks the history on demand, which the in-memory back end cannot", () => {
    const { backend } = start("fail");
    expect(() => backend.handle("activity", "focus_streak", { today: today() })).toThrow("unable to open database file");
  });

  it("leaves recording a focus period that runs out to the in-memory back end", async () => {
    const { backend } = start();
    await backend.handle("popover", "timer_start", {});
    await links[0].request({ op: "tick", count: 1500 }); // the whole focus period at once
    const statistics = (await backend.handle("activity", "focus_statistics", { today: today() })) as Record<string, number>;
    expect(statistics).toMatchObject({ todaySessions: 1, todayFocusSeconds: 1500 });
  });
});
