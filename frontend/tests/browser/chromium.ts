// The pages in a real browser: the development server (with its stand-in back end, dev/, whose
// timer is the built in-memory back end) and Debian's Chromium driven by playwright-core.
// Nothing is downloaded: the browser is the one scripts/setup installs, started headless in a
// fresh profile with every background service that would reach the network turned off.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { type BrowserContext, chromium, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll } from "vitest";
import { headlessBinary } from "../../dev/driver-plugin";

export const CHROMIUM = process.env.TANDLET_CHROMIUM ?? "/usr/bin/chromium";

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface Pages {
  /** A page of the given window kind and stand-in set-up, sized like its window. */
  open(query: string, size: { width: number; height: number }): Promise<Page>;
  close(): Promise<void>;
}

export async function startPages(): Promise<Pages> {
  const frontend = fileURLToPath(new URL("../..", import.meta.url));
  const driver = headlessBinary(frontend);
  if (!existsSync(driver)) throw new Error(`The page checks run the timer in ${driver}, which is missing: build it first (make build).`);
  const server: ViteDevServer = await createServer({
    configFile: join(frontend, "vite.config.ts"),
    root: frontend,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, watch: null, hmr: false },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("the page server has no port");
  const base = `http://127.0.0.1:${address.port}`;

  const profile = mkdtempSync(join(tmpdir(), "tandlet-chromium-"));
  let context: BrowserContext;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: FLAGS,
      locale: "en-US",
      reducedMotion: "reduce",
    });
  } catch (error) {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }

  return {
    async open(query, size) {
      const page = await context.newPage();
      await page.setViewportSize(size);
      page.on("pageerror", (error) => {
        throw error;
      });
      await page.goto(`${base}/index.html?${query}`);
      await page.waitForFunction(() => document.querySelector("#root > *") !== null);
      return page;
    },
    async close() {
      await context.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The development server and Chromium, started once for the calling test file (each file runs
 * in its own worker, so the files' checks run side by side) and closed after its last test.
 */
export function chromiumPages(): () => Pages {
  let pages: Pages | undefined;
  beforeAll(async () => {
    pages = await startPages();
  }, 120_000);
  afterAll(async () => {
    await pages?.close();
  });
  return () => {
    if (!pages) throw new Error("the browser did not start");
    return pages;
  };
}

/** Two animation frames: whatever the last change rendered has been laid out and painted. */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 20)))),
  );
}
