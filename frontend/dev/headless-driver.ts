// One in-memory back end (`tandlet-headless`) for the development server, in a throwaway
// config and data folder: request lines in, each answered with the events it caused and
// its result line.
import { type ChildProcessWithoutNullStreams, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import type { DriverEvent } from "./driver-protocol";

export type DriverAnswer = { events: DriverEvent[] } & ({ ok: unknown } | { err: string });

interface Pending {
  events: DriverEvent[];
  done: (answer: DriverAnswer) => void;
}

const STDERR_KEPT = 5;

/**
 * Memory where the system has it: the history waits for the disk on every session it
 * writes, which makes seeding the made-up history take seconds instead of a fraction of one.
 */
function throwawayRoot(): string {
  return existsSync("/dev/shm") ? "/dev/shm" : tmpdir();
}

export class HeadlessDriver {
  private child: ChildProcessWithoutNullStreams | null = null;
  private folder: string | null = null;
  /** Requests written and not answered yet, oldest first; the start-up line is the first. */
  private pending: Pending[] = [];
  private stderr: string[] = [];
  /** Why the driver cannot answer, once it cannot. */
  private failure: string | null = null;

  constructor(
    private readonly binary: string,
    private readonly warn: (line: string) => void,
  ) {
    if (!existsSync(binary)) {
      this.failure = `The timer runs in the in-memory back end, and ${binary} is missing: build it with \`make build\` (or point TANDLET_HEADLESS at one).`;
      return;
    }
    this.folder = mkdtempSync(join(throwawayRoot(), "tandlet-dev-"));
    const config = join(this.folder, "config");
    const data = join(this.folder, "data");
    mkdirSync(config);
    mkdirSync(data);
    // Start-up answers like a request: its events, then {"ok":"ready"}.
    this.pending.push({ events: [], done: () => undefined });
    const child = spawn(binary, ["--config-dir", config, "--data-dir", data], { stdio: ["pipe", "pipe", "pipe"] });
    this.child = child;
    createInterface({ input: child.stdout }).on("line", (line) => this.read(line));
    createInterface({ input: child.stderr }).on("line", (line) => {
      this.stderr = [...this.stderr, line].slice(-STDERR_KEPT);
      this.warn(`tandlet-headless: ${line}`);
    });
    // Writing to a driver that has just stopped fails; its exit tells the pending requests.
    child.stdin.on("error", () => undefined);
    child.on("error", (error) => this.stopped(error.message));
    child.on("exit", (code, signal) => this.stopped(signal ? `killed by ${signal}` : `exit status ${code}`));
  }

  request(line: Record<string, unknown>): Promise<DriverAnswer> {
    if (this.failure || !this.child) return Promise.resolve({ events: [], err: this.failure ?? "no driver" });
    return new Promise((done) => {
      this.pending.push({ events: [], done });
      this.child!.stdin.write(`${JSON.stringify(line)}\n`);
    });
  }

  /** Ends the driver (the end of its input is its way out); its folder goes when it has. */
  close(): Promise<void> {
    this.failure ??= "The in-memory back end was closed.";
    const child = this.child;
    if (!child) return Promise.resolve();
    const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
    child.stdin.end();
    return exited;
  }

  private read(text: string) {
    let line: Record<string, unknown>;
    try {
      line = JSON.parse(text);
    } catch {
      this.warn(`tandlet-headless wrote a line that is not JSON: ${text}`);
      return;
    }
    const head = this.pending[0];
    if (!head) return;
    if ("event" in line) {
      head.events.push(line as unknown as DriverEvent);
      return;
    }
    this.pending.shift();
    head.done("err" in line ? { events: head.events, err: String(line.err) } : { events: head.events, ok: line.ok });
  }

  private stopped(how: string) {
    if (!this.failure) {
      const said = this.stderr.length ? ` after saying "${this.stderr.join(" / ")}"` : "";
      this.failure = `The in-memory back end ${this.binary} stopped (${how})${said}: rebuild it with \`make build\` and reload the page.`;
    }
    for (const p of this.pending.splice(0)) p.done({ events: p.events, err: this.failure });
    this.child = null;
    this.removeFolder();
  }

  private removeFolder() {
    if (this.folder) rmSync(this.folder, { recursive: true, force: true });
    this.folder = null;
  }
}
