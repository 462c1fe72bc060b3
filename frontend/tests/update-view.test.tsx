import { render } from "preact";
import { backEndError, type Host, host, type Reply } from "./fakes";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { startPageSubscriptions } from "../src/app";
import { dispatch } from "../src/bridge/client";
import { type AppSettings, DEFAULT_SETTINGS, settings } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, timer, type TimerSnapshot } from "../src/stores/timer";
import { LAST_AUTOMATIC_CHECK_KEY } from "../src/update/automaticCheck";
import { INITIAL_UPDATE_STATE, update } from "../src/update/store";
import { mainTexts } from "../src/texts/language";
import { formatReleaseDate } from "../src/update/releaseDate";
import { statusTitle, UpdateView } from "../src/update/UpdateView";

const en = mainTexts("en");
// What updater:check answers in a copy built without self-update.
const PACKAGED_REFUSAL = "Update check refused: this copy of Tandlet is updated by the system's package manager";

describe("release date", () => {
  it.each([
    [undefined, "en", null],
    [null, "zh", null],
    ["", "en", null],
    ["2026-03-01", "en", "Mar 1, 2026"],
    ["2026-03-01", "zh", "2026年3月1日"],
    ["2026-03-01T12:00:00+00:00", "en", "Mar 1, 2026"],
    ["next Tuesday-ish", "en", "next Tuesday-ish"],
  ] as const)("%o in %s reads %o", (date, language, expected) => {
    expect(formatReleaseDate(date, language)).toBe(expected);
  });
});

describe("status titles", () => {
  it.each([
    ["checking", null, "CHECKING..."],
    ["downloading", null, "Downloading and verifying update"],
    ["relaunching", null, "Restarting Tandlet"],
    ["upToDate", null, "You’re up to date"],
    ["idle", null, "Ready to check manually"],
    ["error", "network", "Could not reach the update service"],
    ["error", "invalidManifest", "The update manifest is invalid"],
    ["error", "missingArchitecture", "No update exists for this computer"],
    ["error", "signature", "Signature verification failed · update blocked"],
    ["error", "download", "The update could not be downloaded"],
    ["error", "install", "The update could not be installed"],
    ["error", "restart", "Tandlet could not restart"],
    ["error", "unknown", "The update check failed"],
    ["error", "packageManaged", "Updates come from your system’s package manager"],
    ["error", "folderNotWritable", "Tandlet’s folder is read-only · update not installed"],
  ] as const)("%s %s: %s", (status, kind, text) => {
    const error = kind ? { kind, message: "", retryAction: "check" as const } : null;
    expect(statusTitle(en, { status, error })).toBe(text);
  });
});

// ---- the rendered page against a stand-in bridge ---------------------------------

/** A reply the test releases later. */
function held() {
  let release!: (value: unknown) => void;
  const reply = () => new Promise((resolve) => (release = resolve));
  return { reply, release: (value: unknown) => release(value) };
}

const settle = async () => {
  for (let i = 0; i < 12; i++) await act(async () => await Promise.resolve());
};

const SAVED: AppSettings = { ...DEFAULT_SETTINGS, language: "en", pixelTheme: "warm" };
const HANDLE = { rid: 3, currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", body: "Line one\nLine two" };

describe("update window", () => {
  let root: HTMLElement;
  let outside: HTMLButtonElement;
  let h: Host;
  let stopPage: () => void;
  const q = <T extends HTMLElement = HTMLElement>(selector: string) => root.querySelector(selector) as T;
  const buttons = () => [...root.querySelectorAll("button")];
  const button = (text: string) => {
    const found = buttons().find((b) => b.textContent === text);
    if (!found) throw new Error(`no button ${text}; have ${buttons().map((b) => b.textContent).join(", ")}`);
    return found;
  };
  const click = async (el: HTMLElement) => {
    await act(() => el.click());
    await settle();
  };
  const key = async (k: string, shiftKey = false) => {
    const target = (document.activeElement as HTMLElement | null) ?? document.body;
    await act(() => {
      target.dispatchEvent(new KeyboardEvent("keydown", { key: k, shiftKey, bubbles: true, cancelable: true }));
    });
    await settle();
  };
  const cmds = (name: string) => h.calls.filter((c) => c.cmd === name);
  const windowCalls = () => h.calls.filter((c) => c.cmd === "update_show" || c.cmd === "update_hide").map((c) => c.cmd.slice(7));
  const tick = async (patch: Partial<TimerSnapshot>) => {
    await act(() => dispatch("timer:tick", { ...DEFAULT_SNAPSHOT, ...patch }));
    await settle();
  };
  /** The back end forwards a request from the settings page. */
  const request = async (kind: "automatic" | "manual") => {
    h.replies.update_take_request = kind;
    await act(() => dispatch("update:check", kind));
    await settle();
    h.replies.update_take_request = null;
  };

  const mount = async (replies: Record<string, Reply> = {}) => {
    h = host({
      settings_get: SAVED,
      timer_get_state: DEFAULT_SNAPSHOT,
      "app:version": "0.3.0",
      update_take_request: null,
      "updater:check": HANDLE,
      ...replies,
    });
    outside = document.createElement("button");
    document.body.append(outside);
    outside.focus();
    root = document.createElement("div");
    document.body.append(root);
    stopPage = startPageSubscriptions();
    await act(() => render(<UpdateView />, root));
    await settle();
  };

  beforeEach(() => {
    settings.store.set({ ...DEFAULT_SETTINGS, isLoading: false, isSaving: false, hasLoadedSettings: false, error: null });
    timer.store.set({ ...DEFAULT_SNAPSHOT });
    update.store.set({ ...INITIAL_UPDATE_STATE, availability: null });
    localStorage.clear();
  });

  afterEach(() => {
    render(null, root);
    stopPage();
    root.remove();
    outside.remove();
    delete window.webkit;
  });

  it("titles its window in the saved language and takes the pending request when it starts", async () => {
    await mount();
    expect(cmds("update_take_request")).toHaveLength(1);
    expect(cmds("update_set_title").map((c) => c.args.title)).toEqual(["Tandlet Update"]);
    expect(q(".view-update").dataset.pixelTheme).toBe("warm");
    expect(q("[role=status]").textContent).toContain("Ready to check manually");
    await act(() => dispatch("settings:changed", { ...SAVED, language: "zh" }));
    await settle();
    expect(cmds("update_set_title").map((c) => c.args.title)).toEqual(["Tandlet Update", "Tandlet 更新"]);
    expect(button("稍后")).toBeTruthy();
  });

  it("offers an update found by a manual check, traps the focus and dismisses with Escape", async () => {
    const check = held();
    await mount({ "updater:check": check.reply });
    await request("manual");
    expect(windowCalls()).toEqual(["show"]);
    expect(q("[role=status]").textContent).toContain("CHECKING...");
    check.release(HANDLE);
    await settle();

    const dialog = q("[role=dialog]");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("Tandlet 0.4.0 is ready");
    expect(document.getElementById(dialog.getAttribute("aria-describedby")!)?.textContent).toBe(
      "Update from 0.3.0 to 0.4.0. The signed package will be verified before installation.",
    );
    expect(q(".up-badge").textContent).toBe("NEW TRAIL");
    expect(q(".up-released").textContent).toBe("RELEASED Mar 1, 2026");
    expect(q(".up-notes").getAttribute("aria-labelledby")).toBeTruthy();
    expect(q(".up-notes").textContent).toBe("WHAT’S NEWLine one\nLine two");
    expect(cmds("event:emit").map((c) => c.args)).toEqual([
      { event: "update:availability", payload: { currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", notes: "Line one\nLine two" } },
    ]);

    // The confirm button has the focus; Tab goes round LATER, the notes and the confirm.
    const confirm = button("DOWNLOAD & INSTALL");
    expect(document.activeElement).toBe(confirm);
    await key("Tab");
    expect(document.activeElement).toBe(q(".up-notes"));
    await key("Tab");
    expect(document.activeElement).toBe(button("LATER"));
    await key("Tab");
    expect(document.activeElement).toBe(confirm);
    await key("Tab", true);
    expect(document.activeElement).toBe(button("LATER"));

    await key("Escape");
    expect(root.querySelector("[role=dialog]")).toBeNull();
    expect(windowCalls()).toEqual(["show", "show", "hide"]);
    expect(update.store.get().prompt).toBeNull();
    expect(document.activeElement).toBe(outside); // the focus goes back where it was
  });

  it("downloads with a percentage, then offers the restart, which waits for the end of focus", async () => {
    const download = held();
    await mount({ "updater:download_and_install": download.reply, "updater:close": null, "process:restart": null });
    await request("manual");
    await tick({ phase: "focus", isRunning: true });
    await click(button("DOWNLOAD & INSTALL"));
    expect(cmds("updater:download_and_install")[0].args).toEqual({ rid: 3, timeoutMs: 300_000 });
    expect(q("[role=status]").textContent).toContain("Downloading and verifying update");
    await act(() => dispatch("updater:progress", { rid: 3, event: "Started", contentLength: 4000 }));
    await act(() => dispatch("updater:progress", { rid: 3, event: "Progress", chunkLength: 1700 }));
    expect(q(".up-progress").textContent).toBe("43%");
    await act(() => dispatch("updater:progress", { rid: 3, event: "Progress", chunkLength: 2300 }));
    await act(() => dispatch("updater:progress", { rid: 3, event: "Finished" }));
    expect(q(".up-progress").textContent).toBe("99%");
    download.release(null);
    await settle();

    expect(q(".up-badge").textContent).toBe("READY");
    expect(q(".up-title").textContent).toBe("Restart to finish the update");
    const waiting = button("RESTART AFTER FOCUS");
    expect(waiting.disabled).toBe(true);
    expect(document.activeElement).toBe(button("LATER")); // the disabled button cannot take it
    await click(waiting);
    expect(cmds("process:restart")).toHaveLength(0);

    await tick({ phase: "shortBreak" });
    const now = button("RESTART NOW");
    expect(now.disabled).toBe(false);
    await click(now);
    expect(cmds("process:restart")).toHaveLength(1);
    expect(q("[role=status]").textContent).toContain("Restarting Tandlet");
  });

  it("shows a download without an announced length as text only, throughout", async () => {
    const download = held();
    await mount({ "updater:download_and_install": download.reply, "updater:close": null });
    await request("manual");
    await click(button("DOWNLOAD & INSTALL"));
    for (const event of [{ event: "Started" }, { event: "Progress", chunkLength: 1700 }, { event: "Finished" }]) {
      await act(() => dispatch("updater:progress", { rid: 3, ...event }));
      expect(q(".up-progress").textContent).toBe("Downloading and verifying update");
    }
    download.release(null);
    await settle();
    expect(button("RESTART NOW")).toBeTruthy();
  });

  it("blocks a tampered update and tries again with a new check", async () => {
    await mount({
      "updater:download_and_install": backEndError("signature", "Signature verification failed: wrong key id"),
      "updater:close": null,
    });
    await request("manual");
    await click(button("DOWNLOAD & INSTALL"));
    expect(q("[role=status]").textContent).toContain("Signature verification failed · update blocked");
    expect(cmds("updater:close")).toHaveLength(1); // nothing left held
    const announced = cmds("event:emit").length;
    await click(button("TRY AGAIN"));
    expect(cmds("updater:check")).toHaveLength(2);
    expect(button("DOWNLOAD & INSTALL")).toBeTruthy();
    // Every window hears what the new check found.
    expect(cmds("event:emit").slice(announced).map((c) => c.args)).toEqual([
      { event: "update:availability", payload: expect.objectContaining({ version: "0.4.0" }) },
    ]);
  });

  it("holds back an update found by an automatic check during focus until the break", async () => {
    await mount();
    await tick({ phase: "focus", isRunning: true });
    await request("automatic");
    expect(windowCalls()).toEqual([]);
    expect(root.querySelector("[role=dialog]")).toBeNull();
    expect(Number(localStorage.getItem(LAST_AUTOMATIC_CHECK_KEY))).toBeGreaterThan(0);
    await tick({ phase: "focus", remainingSeconds: 10, isRunning: true });
    expect(windowCalls()).toEqual([]);
    await tick({ phase: "shortBreak" });
    expect(windowCalls()).toEqual(["show"]);
    expect(q(".up-title").textContent).toBe("Tandlet 0.4.0 is ready");
  });

  it("in a packaged copy says where updates come from, with nothing to try again", async () => {
    await mount({ "updater:check": backEndError("refused", PACKAGED_REFUSAL) });
    await request("manual");
    expect(q("[role=status]").textContent).toContain("Updates come from your system’s package manager");
    expect(buttons().map((b) => b.textContent)).toEqual(["LATER"]);
    await click(button("LATER"));
    expect(windowCalls()).toEqual(["show", "show", "hide"]);
    // An automatic request learns the same and never shows the window.
    await request("automatic");
    expect(windowCalls()).toEqual(["show", "show", "hide", "hide"]);
  });

  it("says when the program's folder cannot take the update, and tries again", async () => {
    await mount({
      "updater:download_and_install": backEndError("refused", "Could not install the update: /opt/tandlet is not writable: Permission denied"),
      "updater:close": null,
    });
    await request("manual");
    await click(button("DOWNLOAD & INSTALL"));
    expect(q("[role=status]").textContent).toContain("Tandlet’s folder is read-only · update not installed");
    await click(button("TRY AGAIN"));
    expect(cmds("updater:check")).toHaveLength(2);
  });

  it("stays hidden after the user closed it during a manual check", async () => {
    const check = held();
    await mount({ "updater:check": check.reply });
    await request("manual");
    await act(() => dispatch("update:dismissed", null));
    await settle();
    check.release(null);
    await settle();
    expect(windowCalls()).toEqual(["show", "hide"]);
  });
});
