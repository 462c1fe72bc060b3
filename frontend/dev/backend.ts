// A stand-in back end for the development server. Whatever the program's own back end can
// answer goes to it: the in-memory back end the development server runs for this stand-in
// (see driver-plugin.ts) serves the timer, the settings with the preferences kept beside
// them, and the focus history, seeded with made-up sessions. What stays here is what that
// back end cannot do for a page in a browser: hand every page its events, move the timer's
// clock `speed` seconds every real second, stand in for the updater and for a launch at
// login that can be made to refuse, hand over the update request the address asks for, and
// break the history on demand.
import { DEFAULT_SETTINGS, type AppSettings } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, type TimerSnapshot } from "../src/stores/timer";
import { DriverLink } from "./driver-link";
import type { DriverEvent } from "./driver-protocol";
import { type HistoryKind, madeUpSessions } from "./made-up-history";

type Page = { label: string; deliver: (name: string, payloadJson: string) => void };

/** Sends one driver request line; its result, or its error text as an Error. */
export interface DriverRequests {
  request(line: Record<string, unknown>): Promise<unknown>;
}

/** Connects to an in-memory back end; `onEvent` sees each event a request caused before the request settles. */
export type ConnectDriver = (onEvent: (event: DriverEvent) => void) => DriverRequests;

const TIMER_COMMANDS = new Set(["timer_get_state", "timer_start", "timer_pause", "timer_resume", "timer_skip", "timer_reset"]);
const SETTINGS_COMMANDS = new Set([
  "settings_get",
  "settings_save",
  "quiet_focus_get",
  "quiet_focus_set",
  "away_preferences_get",
  "away_preferences_set",
  "desktop_pet_fullscreen_get",
  "desktop_pet_fullscreen_set",
]);
const HISTORY_COMMANDS = new Set(["focus_session_save", "focus_daily_summary", "focus_hourly_summary", "focus_heatmap", "focus_streak", "focus_statistics"]);
/** The in-memory back end's events that reach the pages; the rest are this stand-in's. */
const RELAYED_EVENTS = new Set(["timer:tick", "timer:phase-changed", "settings:changed", "notch:unavailable"]);

export class DevBackend {
  /** The settings as the in-memory back end last told them (or as preset): where the gallery's controls start. */
  settings: AppSettings = { ...DEFAULT_SETTINGS };
  private pages = new Set<Page>();
  private driver: DriverRequests;
  /** Saved into the in-memory back end before it answers anything else. */
  private presetSettings: Partial<AppSettings> = {};
  private historyKind: HistoryKind = "default";
  /** The first command brings the preset settings in, the first history command the made-up history. */
  private ready: Promise<void> | null = null;
  private seeded: Promise<void> | null = null;
  /** The timer as last heard of. */
  private snapshot: TimerSnapshot = { ...DEFAULT_SNAPSHOT };
  private ticker: ReturnType<typeof setInterval> | null = null;
  /** Clock moves run one after the other; the ticker skips a second while one is on its way. */
  private clock: Promise<void> = Promise.resolve();
  private clockBusy = false;
  /** Seconds the timer advances per real second. */
  speed = 1;
  /** Launch at login as the stand-in launch agent reports it; `failAutostart` refuses changes. */
  autostart = false;
  failAutostart = false;
  log: (line: string) => void = () => undefined;

  constructor(connect: ConnectDriver = (onEvent) => new DriverLink(onEvent)) {
    this.driver = connect((event) => this.fromDriver(event));
  }

  attach(page: Page): () => void {
    this.pages.add(page);
    return () => this.pages.delete(page);
  }

  emit(name: string, payload: unknown, target?: string) {
    const json = JSON.stringify(payload);
    this.log(`event ${name}${target ? ` → ${target}` : ""}`);
    for (const page of [...this.pages]) if (!target || page.label === target) page.deliver(name, json);
  }

  /** Settings saved before the first command is answered (the page address's pet, theme and language). */
  preset(patch: Partial<AppSettings>) {
    Object.assign(this.presetSettings, patch);
    Object.assign(this.settings, patch);
  }

  /** When true the statistics commands fail, as a broken database would. */
  historyFails = false;

  /**
   * Picks the made-up history, before the first command: "empty" (no focus at all), "rich"
   * (a long current streak, two tied peak start hours, some badges earned), "fail" (every
   * statistics command fails); anything else keeps the default.
   */
  useHistory(kind: string | null) {
    this.historyFails = kind === "fail";
    this.historyKind = kind === "empty" || kind === "fail" ? "empty" : kind === "rich" ? "rich" : "default";
  }

  /** A reply, or a promise of one for the commands that take their time. */
  handle(label: string, cmd: string, args: Record<string, unknown>): unknown {
    this.log(`${label}: ${cmd} ${JSON.stringify(args)}`);
    if (this.historyFails && cmd.startsWith("focus_")) throw new Error("Failed to open session database: unable to open database file");
    if (TIMER_COMMANDS.has(cmd) || SETTINGS_COMMANDS.has(cmd) || HISTORY_COMMANDS.has(cmd)) return this.forward(label, cmd, args);
    switch (cmd) {
      case "notch_window_ready":
      case "activity_open":
      case "activity_hide":
      case "settings_open":
      case "update_show":
      case "update_hide":
      case "update_set_title":
        return null;
      case "update_open":
        if (label !== "settings") throw new Error("Only Settings can request an update check");
        // A pending manual request is never downgraded by an automatic one.
        this.pendingUpdateRequest = args.manual || this.pendingUpdateRequest === "manual" ? "manual" : "automatic";
        this.emit("update:check", this.pendingUpdateRequest, "update");
        return null;
      case "update_take_request": {
        if (label !== "update") throw new Error("Only the update window can manage update state");
        const pending = this.pendingUpdateRequest;
        this.pendingUpdateRequest = null;
        return pending;
      }
      case "event:emit":
        this.emit(String(args.event), args.payload);
        return null;
      case "event:emit_to":
        this.emit(String(args.event), args.payload, String(args.target));
        return null;
      // The stand-in sends every event to every page; listening changes nothing here.
      case "event:listen":
      case "event:unlisten":
        return null;
      case "app:version":
        return "0.3.0";
      case "app:name":
        return "Tandlet";
      case "autostart:is_enabled":
        return this.autostart;
      case "autostart:enable":
      case "autostart:disable":
        if (this.failAutostart) throw new Error(`Failed to ${cmd.slice(10)} launch at login: stand-in refused`);
        this.autostart = cmd === "autostart:enable";
        return null;
      case "opener:open_url":
      case "window:start_dragging":
        return null;
      case "updater:check":
      case "updater:download_and_install":
      case "updater:close":
      case "process:restart":
        return this.updater(label, cmd, args);
      case "window:set_size":
      case "window:show":
      case "window:hide":
        throw new Error(`${cmd} not allowed by the capability`);
      default:
        throw new Error(`unknown command ${cmd}`);
    }
  }

  // ---- stand-in updater ----------------------------------------------------------

  /**
   * What the stand-in updater does: "available" (0.4.0 with notes, a 5 MB download),
   * "none", "fail" (the check cannot reach the manifest), "tampered" (the download fails
   * its signature check), "nolength" (no announced length), "stall" (the download stops at
   * 42 %), "restartfail" (the relaunch fails), "packaged" (a copy the package manager
   * updates refuses to check), "readonly" (the program's folder cannot take the update).
   */
  updaterMode = "available";
  pendingUpdateRequest: "automatic" | "manual" | null = null;
  private updateRid = 0;
  private heldUpdates = new Set<number>();

  private updater(label: string, cmd: string, args: Record<string, unknown>): unknown {
    const mode = this.updaterMode;
    switch (cmd) {
      case "updater:check":
        return this.later(900, () => {
          if (mode === "none") return null;
          if (mode === "fail") throw new Error("Could not fetch a valid release JSON from the remote: connection refused");
          if (mode === "packaged") throw new Error("Update check refused: this copy of Tandlet is updated by the system's package manager");
          const rid = ++this.updateRid;
          this.heldUpdates.add(rid);
          return {
            rid,
            currentVersion: "0.3.0",
            version: "0.4.0",
            date: "2026-03-01T09:30:00Z",
            body: "- The pig learned to walk the notch.\n- Focus streaks survive midnight.\n- Faster activity map with 10 years of history.\n- Warmer colours in the tomato theme.\n- Fewer wake-ups while the timer is idle.",
          };
        });
      case "updater:close":
        this.heldUpdates.delete(Number(args.rid));
        return null;
      case "updater:download_and_install":
        return this.download(label, Number(args.rid));
      case "process:restart":
        if (mode === "restartfail") throw new Error("Failed to restart: exec of the new executable failed (permission denied)");
        return null;
    }
    return null;
  }

  private later<T>(ms: number, value: () => T): Promise<T> {
    return new Promise((resolve, reject) =>
      setTimeout(() => {
        try {
          resolve(value());
        } catch (error) {
          reject(error);
        }
      }, ms),
    );
  }

  private async download(label: string, rid: number): Promise<null> {
    if (!this.heldUpdates.has(rid)) throw new Error(`Update resource ${rid} is not held`);
    const mode = this.updaterMode;
    // Said before any byte arrives, as the real updater does.
    if (mode === "readonly") throw new Error("Could not install the update: /opt/tandlet is not writable: Permission denied");
    const total = 5_242_880;
    const chunk = 262_144;
    const progress = (payload: Record<string, unknown>) => this.emit("updater:progress", { rid, ...payload }, label);
    progress(mode === "nolength" ? { event: "Started" } : { event: "Started", contentLength: total });
    for (let sent = 0; sent < total; sent += chunk) {
      await this.later(mode === "nolength" ? 250 : 120, () => null);
      if (mode === "stall" && sent >= total * 0.4) await new Promise(() => undefined);
      progress({ event: "Progress", chunkLength: chunk });
    }
    progress({ event: "Finished" });
    await this.later(500, () => null);
    if (mode === "tampered") throw new Error("Signature verification failed: the artefact does not match its minisign signature");
    return null;
  }

  // ---- the in-memory back end --------------------------------------------------------

  private invoke(label: string, cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    return this.driver.request({ op: "invoke", window: label, cmd, args });
  }

  private async forward(label: string, cmd: string, args: Record<string, unknown>): Promise<unknown> {
    await (this.ready ??= this.start(label));
    if (HISTORY_COMMANDS.has(cmd)) await (this.seeded ??= this.seed(label));
    const reply = await this.invoke(label, cmd, args);
    if (cmd === "settings_get" || cmd === "settings_save") this.settings = reply as AppSettings;
    if (TIMER_COMMANDS.has(cmd)) this.follow(reply as TimerSnapshot);
    return reply;
  }

  /** Saves the preset settings; a preset the back end refuses is only logged. */
  private async start(label: string): Promise<void> {
    if (Object.keys(this.presetSettings).length === 0) return;
    try {
      const current = (await this.invoke(label, "settings_get")) as AppSettings;
      this.settings = (await this.invoke(label, "settings_save", { settings: { ...current, ...this.presetSettings } })) as AppSettings;
    } catch (error) {
      this.log(`the preset settings were refused: ${(error as Error).message}`);
    }
  }

  /**
   * Writes the made-up history, all sessions at once so that the lines follow each other
   * without waiting; pages that never ask for the history never wait for it.
   */
  private async seed(label: string): Promise<void> {
    await Promise.all(madeUpSessions(this.historyKind).map((session) => this.invoke(label, "focus_session_save", { ...session })));
  }

  private fromDriver({ event, target, payload }: DriverEvent) {
    if (!RELAYED_EVENTS.has(event)) return;
    if (event === "timer:tick") this.follow(payload as TimerSnapshot);
    if (event === "settings:changed") this.settings = payload as AppSettings;
    this.emit(event, payload, target ?? undefined);
  }

  /** Keeps the clock moving exactly while the timer runs. */
  private follow(snapshot: TimerSnapshot) {
    this.snapshot = snapshot;
    this.tickEverySecond(snapshot.isRunning);
  }

  private tickEverySecond(on: boolean) {
    if (on && !this.ticker) {
      this.ticker = setInterval(() => {
        if (!this.clockBusy) this.moveClock(() => this.speed);
      }, 1000);
    } else if (!on && this.ticker) {
      clearInterval(this.ticker);
      this.ticker = null;
    }
  }

  /** That many seconds of the timer, counted when the earlier moves are done. */
  private moveClock(seconds: () => number) {
    this.clockBusy = true;
    this.clock = this.clock
      .then(() => {
        const count = seconds();
        return count > 0 ? this.driver.request({ op: "tick", count }) : null;
      })
      .then(
        () => undefined,
        (error: Error) => {
          this.log(`the timer's clock did not move: ${error.message}`);
          this.tickEverySecond(false);
        },
      )
      .finally(() => (this.clockBusy = false));
  }

  /** Jumps to the last second of the running phase. */
  finishPhase() {
    this.moveClock(() => (this.snapshot.isRunning ? this.snapshot.remainingSeconds - 1 : 0));
  }
}
