// The switches kept outside the settings record: launch at login, hiding the pet for
// fullscreen and the quiet focus preferences, each read once and saved at once.
import { describe, expect, it, vi } from "vitest";
import { createLaunchAtLogin } from "../src/stores/launchAtLogin";
import { createQuietPreference } from "../src/stores/quietFocus";
import { createStoredSwitch } from "../src/stores/storedSwitch";
import { fakeBackend, flush } from "./fakes";

describe("stored switch", () => {
  it("shows its initial value as busy until the read answers, and keeps it when the read fails", async () => {
    const sw = createStoredSwitch({ initial: true, read: () => Promise.reject(new Error("no answer")), write: async (v) => v });
    expect(sw.store.get()).toEqual({ enabled: true, busy: true });
    await sw.load();
    expect(sw.store.get()).toEqual({ enabled: true, busy: false });
  });

  it("ignores a toggle while reading or saving", async () => {
    let answer!: (v: boolean) => void;
    const write = vi.fn((next: boolean) => new Promise<boolean>((resolve) => (answer = () => resolve(next))));
    const sw = createStoredSwitch({ initial: false, read: async () => false, write });
    await sw.toggle(); // still reading
    await sw.load();
    const saving = sw.toggle();
    expect(sw.store.get()).toEqual({ enabled: false, busy: true });
    await sw.toggle();
    answer(true);
    await saving;
    expect(write.mock.calls).toEqual([[true]]);
    expect(sw.store.get()).toEqual({ enabled: true, busy: false });
  });
});

describe("launch at login", () => {
  const autostart = (isEnabled: (boolean | Error)[], enable: Error | null = null) => {
    const answers = [...isEnabled];
    return {
      isEnabled: vi.fn(async () => {
        const a = answers.shift();
        if (a instanceof Error) throw a;
        return a as boolean;
      }),
      enable: vi.fn(async () => {
        if (enable) throw enable;
      }),
      disable: vi.fn(async () => undefined),
    };
  };

  it.each([
    ["the enable fails", autostart([false], new Error("Failed to enable autostart: denied")), false],
    ["the query afterwards fails", autostart([false, new Error("launch agent unreadable")]), false],
    ["the desktop still says no", autostart([false, false]), false],
    ["all goes well", autostart([false, true]), true],
  ])("turned on when %s shows %s", async (_, desktop, shown) => {
    const login = createLaunchAtLogin(desktop);
    await login.load();
    await login.toggle();
    expect(desktop.enable).toHaveBeenCalledTimes(1);
    expect(login.store.get()).toEqual({ enabled: shown, busy: false });
  });

  it("turns off through the disable and shows what the desktop answers", async () => {
    const desktop = autostart([true, false]);
    const login = createLaunchAtLogin(desktop);
    await login.load();
    expect(login.store.get().enabled).toBe(true);
    await login.toggle();
    expect(desktop.disable).toHaveBeenCalledTimes(1);
    expect(desktop.enable).not.toHaveBeenCalled();
    expect(login.store.get()).toEqual({ enabled: false, busy: false });
  });
});

describe("quiet focus preference", () => {
  it("asks for its own key and reads a reply without it as its default", async () => {
    const { calls, call } = fakeBackend();
    const chime = createQuietPreference("playSounds", call);
    const loading = chime.load();
    calls[0].resolve({ quietFocus: true });
    await loading;
    expect(chime.store.get()).toEqual({ enabled: true, busy: false });
    const saving = chime.toggle();
    await flush();
    expect(calls[1]).toMatchObject({ cmd: "quiet_focus_set", args: { playSounds: false } });
    calls[1].resolve({ playSounds: false });
    await saving;
    expect(chime.store.get().enabled).toBe(false);
  });
});
