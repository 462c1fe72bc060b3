// A stand-in back end for the development server: a settings record, some made-up focus
// history and a stand-in updater, answering the pages' commands and sending their events.
// The timer is the real one: the in-memory back end the development server runs for this
// stand-in (see driver-plugin.ts), whose clock moves `speed` seconds every real second.
import { DEFAULT_SETTINGS, type AppSettings, PET_SPECIES } from "../src/stores/settings";
import { DEFAULT_SNAPSHOT, type TimerSnapshot } from "../src/stores/timer";
import { addDays, localDateKey } from "../src/format/date";
import { DriverLink } from "./driver-link";
import type { DriverEvent } from "./driver-protocol";

type Page = { label: string; deliver: (name: string, payloadJson: string) => void };

interface DayRecord {
  seconds: number;
  count: number;
  hours: number[]; // start hour of every session
}

const DAY_MS = 86_400_000;

const TIMER_COMMANDS = new Set(["timer_get_state", "timer_start", "timer_pause", "timer_resume", "timer_skip", "timer_reset"]);
/** The settings that decide the timer's phases, kept the same in the in-memory back end. */
const TIMER_SETTINGS = ["focusMinutes", "shortBreakMinutes", "longBreakMinutes", "longBreakInterval"] as const;
/** The in-memory back end's events that reach the pages; the rest are this stand-in's. */
const RELAYED_EVENTS = new Set(["timer:tick", "timer:phase-changed"]);

export class DevBackend {
  settings: AppSettings = { ...DEFAULT_SETTINGS };
  private pages = new Set<Page>();
  private history = new Map<string, DayRecord>();
  private driver = new DriverLink((event) => this.fromDriver(event));
  /** The first timer request brings the in-memory back end's timer settings in step. */
  private timerReady: Promise<unknown> | null = null;
  /** The timer as last heard of, and the length of the last focus period seen. */
  private snapshot: TimerSnapshot = { ...DEFAULT_SNAPSHOT };
  private focusSeconds = DEFAULT_SNAPSHOT.totalSeconds;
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

  constructor() {
    this.seedHistory();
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

  /** A reply, or a promise of one for the commands that take their time. */
  handle(label: string, cmd: string, args: Record<string, unknown>): unknown {
    this.log(`${label}: ${cmd} ${JSON.stringify(args)}`);
    if (this.historyFails && cmd.startsWith("focus_")) throw new Error("Failed to open session database: unable to open database file");
    if (TIMER_COMMANDS.has(cmd)) return this.timer(label, cmd);
    switch (cmd) {
      case "settings_get":
        return this.settings;
      case "settings_save": {
        const next = { ...this.settings, ...(args.settings as Partial<AppSettings>) };
        if (!(PET_SPECIES as readonly string[]).includes(next.petSpecies)) next.petSpecies = "tomato";
        const apply = (stored: Partial<AppSettings> = {}) => {
          this.settings = { ...next, ...stored };
          this.emit("settings:changed", this.settings);
          if (next.displayMode === "notch") {
            this.emit("notch:unavailable", { fallbackReason: "This display has no notch." }, "settings");
          }
          return this.settings;
        };
        // New phase lengths go to the in-memory back end first: its refusal is the save's, and
        // the values it keeps (it brings them into range) are the ones saved here.
        return TIMER_SETTINGS.some((key) => next[key] !== this.settings[key]) ? this.saveTimerSettings(label, next).then(apply) : apply();
      }
      case "focus_heatmap":
        return this.days(String(args.startDate), String(args.endDate)).map(([date, r]) => ({ date, focusSeconds: r.seconds, sessionCount: r.count }));
      case "focus_hourly_summary": {
        const buckets = Array.from({ length: 24 }, (_, hour) => ({ hour, focusSeconds: 0, sessionCount: 0 }));
        for (const [, r] of this.days(String(args.startDate), String(args.endDate))) {
          for (const hour of r.hours) {
            buckets[hour].sessionCount += 1;
            buckets[hour].focusSeconds += Math.round(r.seconds / Math.max(1, r.count));
          }
        }
        return buckets;
      }
      case "focus_streak":
        return this.streak(String(args.today));
      case "focus_statistics": {
        const today = this.history.get(String(args.today));
        let totalFocusSeconds = 0;
        let totalSessions = 0;
        for (const r of this.history.values()) {
          totalFocusSeconds += r.seconds;
          totalSessions += r.count;
        }
        return {
          totalFocusSeconds,
          todayFocusSeconds: today?.seconds ?? 0,
          todaySessions: today?.count ?? 0,
          totalSessions,
          ...this.streak(String(args.today)),
        };
      }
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

  // ---- the timer, in the in-memory back end ----------------------------------------

  private async timer(label: string, cmd: string): Promise<TimerSnapshot> {
    await (this.timerReady ??= this.saveTimerSettings(label, this.settings));
    const snapshot = (await this.driver.invoke(label, cmd)) as TimerSnapshot;
    this.follow(snapshot);
    return snapshot;
  }

  /**
   * Gives the in-memory back end the phase lengths and long-break interval of `wanted`
   * (its other settings stay its own) and answers the values it keeps.
   */
  private async saveTimerSettings(label: string, wanted: AppSettings): Promise<Partial<AppSettings>> {
    const timerPart = (settings: AppSettings): Partial<AppSettings> => Object.fromEntries(TIMER_SETTINGS.map((key) => [key, settings[key]]));
    const current = (await this.driver.invoke(label, "settings_get")) as AppSettings;
    if (TIMER_SETTINGS.every((key) => current[key] === wanted[key])) return timerPart(current);
    return timerPart((await this.driver.invoke(label, "settings_save", { settings: { ...current, ...timerPart(wanted) } })) as AppSettings);
  }

  private fromDriver({ event, target, payload }: DriverEvent) {
    if (!RELAYED_EVENTS.has(event)) return;
    const snapshot = payload as TimerSnapshot;
    if (event === "timer:tick") this.follow(snapshot);
    // A focus period ended: the made-up history gains it, as the real one would.
    if (event === "timer:phase-changed" && (snapshot.phase === "shortBreak" || snapshot.phase === "longBreak")) this.record(this.focusSeconds);
    this.emit(event, payload, target ?? undefined);
  }

  /** Keeps the clock moving exactly while the timer runs. */
  private follow(snapshot: TimerSnapshot) {
    this.snapshot = snapshot;
    if (snapshot.phase === "focus") this.focusSeconds = snapshot.totalSeconds;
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

  private record(seconds: number) {
    const now = new Date();
    const key = localDateKey(now);
    const day = this.history.get(key) ?? { seconds: 0, count: 0, hours: [] };
    day.seconds += seconds;
    day.count += 1;
    day.hours.push(now.getHours());
    this.history.set(key, day);
  }

  /** When true the four statistics commands fail, as a broken database would. */
  historyFails = false;

  /**
   * Replaces the made-up history: "empty" (no focus at all), "rich" (a long current
   * streak, two tied peak start hours, some badges earned), "fail" (every statistics
   * command fails); anything else keeps the default.
   */
  useHistory(kind: string | null) {
    this.historyFails = kind === "fail";
    if (kind === "empty" || kind === "fail") this.history.clear();
    else if (kind === "rich") this.seedRichHistory();
  }

  private seedRichHistory() {
    this.history.clear();
    let seed = 11;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const today = new Date();
    for (let back = 200; back >= 0; back--) {
      // A 40-day current streak ending today; before it, gaps now and then.
      if (back > 40 && random() < 0.22) continue;
      const count = back === 0 ? 3 : 1 + Math.floor(random() * (back % 7 === 3 ? 2 : 5));
      const hours = Array.from({ length: count }, (_, i) => (i === 0 ? (back % 2 ? 9 : 14) : 7 + Math.floor(random() * 15)));
      const seconds = Array.from({ length: count }, () => (random() < 0.6 ? 1500 : 3000)).reduce((a, b) => a + b, 0);
      this.history.set(localDateKey(addDays(today, -back)), { seconds: back % 9 === 5 ? 1200 : seconds, count, hours });
    }
  }

  private seedHistory() {
    // A repeatable made-up history: most days one to four sessions, some days off.
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const today = new Date();
    for (let back = 100; back >= 1; back--) {
      if (random() < 0.3) continue;
      const count = 1 + Math.floor(random() * 4);
      const hours = Array.from({ length: count }, () => 8 + Math.floor(random() * 10));
      this.history.set(localDateKey(addDays(today, -back)), { seconds: count * 1500, count, hours });
    }
  }

  private days(start: string, end: string): [string, DayRecord][] {
    const result: [string, DayRecord][] = [];
    const [y, m, d] = start.split("-").map(Number);
    for (let day = new Date(y, m - 1, d, 12), n = 0; n < 4000; n++, day = addDays(day, 1)) {
      const key = localDateKey(day);
      if (key > end) break;
      result.push([key, this.history.get(key) ?? { seconds: 0, count: 0, hours: [] }]);
    }
    return result;
  }

  private streak(today: string) {
    const keys = [...this.history.keys()].sort();
    let longest = 0;
    let run = 0;
    let previous = 0;
    for (const key of keys) {
      const [y, m, d] = key.split("-").map(Number);
      const t = new Date(y, m - 1, d, 12).getTime();
      run = previous && Math.round((t - previous) / DAY_MS) === 1 ? run + 1 : 1;
      longest = Math.max(longest, run);
      previous = t;
    }
    const [y, m, d] = today.split("-").map(Number);
    let day = new Date(y, m - 1, d, 12);
    if (!this.history.has(localDateKey(day))) day = addDays(day, -1);
    let current = 0;
    while (this.history.has(localDateKey(day))) {
      current += 1;
      day = addDays(day, -1);
    }
    return { currentStreakDays: current, longestStreakDays: longest };
  }
}
