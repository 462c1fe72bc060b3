// Loaded by the development server before the page script: gives the page a bridge that
// talks to the stand-in back end (the gallery's shared one when framed, else its own).
// Add ?nohost to a page address to see how it behaves without any bridge; ?pet=fox,
// ?theme=neon, ?lang=zh, ?timer=running, ?history=rich|empty|fail, ?updater=<mode> (see
// DevBackend.updaterMode) and ?request=manual|automatic set up the stand-in back end first.
import { DevBackend } from "./backend";

declare global {
  interface Window {
    __tandletDevBackend?: DevBackend;
  }
}

const params = new URLSearchParams(location.search);
if (!params.has("nohost") && !window.webkit?.messageHandlers?.tandlet) {
  let backend: DevBackend | undefined;
  try {
    backend = window.parent !== window ? window.parent.__tandletDevBackend : undefined;
  } catch {
    backend = undefined;
  }
  if (!backend) {
    backend = window.__tandletDevBackend = new DevBackend();
    const preset: Record<string, unknown> = {};
    if (params.has("pet")) preset.petSpecies = params.get("pet");
    if (params.has("theme")) preset.pixelTheme = params.get("theme");
    if (params.has("lang")) preset.language = params.get("lang");
    backend.preset(preset);
    if (params.has("history")) backend.useHistory(params.get("history"));
    if (params.get("timer") === "running") backend.handle("dev", "timer_start", {});
    if (params.has("updater")) backend.updaterMode = params.get("updater") ?? "available";
    // ?request=manual|automatic: the settings page asked for a check before this page started.
    const request = params.get("request");
    if (request === "manual" || request === "automatic") backend.pendingUpdateRequest = request;
  }
  const shared = backend;
  const label = params.get("window") ?? "main";
  window.__TANDLET_WINDOW_LABEL__ = label;
  shared.attach({
    label,
    deliver: (name, json) => window.__tandletDispatch?.(name, JSON.parse(json)),
  });
  window.webkit = {
    messageHandlers: {
      tandlet: {
        postMessage: ({ cmd, args }) =>
          new Promise((resolve, reject) => {
            // Replies arrive asynchronously, as they do from the real back end.
            setTimeout(() => {
              const fail = (error: unknown) => reject(error instanceof Error ? new Error(error.message) : new Error(String(error)));
              try {
                Promise.resolve(shared.handle(label, cmd, args)).then((reply) => resolve(JSON.stringify(reply ?? null)), fail);
              } catch (error) {
                fail(error);
              }
            }, 4);
          }),
      },
    },
  };
}

// ?click=<selector>[,<selector>...] clicks those elements once the page has rendered, so
// that headless screenshots can show a tab or a state behind a button. Each selector is
// clicked once it matches an enabled element (for up to 10 s), the next one after that.
const clicks = params.get("click");
if (clicks) {
  window.addEventListener("load", () => {
    const pending = clicks.split(",");
    let waited = 0;
    const step = () => {
      const selector = pending[0];
      if (selector === undefined || waited > 10_000) return;
      const target = document.querySelector<HTMLElement>(selector);
      if (target && !(target as HTMLButtonElement).disabled) {
        target.click();
        pending.shift();
      }
      waited += 150;
      setTimeout(step, 150);
    };
    setTimeout(step, 300);
  });
}
