// Development gallery: every window kind in a frame of its window's size, all sharing one
// stand-in back end, with controls to drive the timer and the settings.
import { DevBackend } from "./backend";
import { PET_SPECIES } from "../src/stores/settings";

const backend = (window.__tandletDevBackend = new DevBackend());
const params = new URLSearchParams(location.search);
const only = params.get("window");
backend.useHistory(params.get("history"));
if (params.has("updater")) backend.updaterMode = params.get("updater") ?? "available";

const WINDOWS: [kind: string, width: number, height: number][] = [
  ["popover", 320, 365],
  ["notch", 240, 64],
  ["pet", 120, 120],
  ["settings", 440, 660],
  ["activity", 680, 850],
  ["update", 440, 360],
];

const frames = document.getElementById("frames")!;
for (const [kind, width, height] of WINDOWS) {
  if (only && only !== kind) continue;
  const figure = document.createElement("figure");
  figure.innerHTML = `<figcaption>${kind} ${width}×${height}</figcaption>`;
  const frame = document.createElement("iframe");
  frame.width = String(width);
  frame.height = String(height);
  frame.src = `/index.html?window=${kind}`;
  figure.append(frame);
  frames.append(figure);
}

const log = document.getElementById("log")!;
backend.log = (line) => {
  if (line.includes("timer:tick")) return;
  log.textContent = `${new Date().toLocaleTimeString()} ${line}\n${log.textContent ?? ""}`.slice(0, 8000);
};

const controls = document.getElementById("controls")!;
function button(text: string, action: () => void) {
  const b = document.createElement("button");
  b.textContent = text;
  b.onclick = action;
  controls.append(b);
}
function select(label: string, values: readonly string[], current: string, action: (v: string) => void) {
  const s = document.createElement("select");
  s.title = label;
  for (const v of values) s.add(new Option(`${label}: ${v}`, v, false, v === current));
  s.onchange = () => action(s.value);
  controls.append(s);
}
const call = (cmd: string) => () =>
  Promise.resolve(backend.handle("dev", cmd, {})).catch((error: Error) => backend.log(`${cmd} failed: ${error.message}`));
const save = (patch: Record<string, unknown>) =>
  Promise.resolve(backend.handle("dev", "settings_save", { settings: { ...backend.settings, ...patch } })).catch((error: Error) =>
    backend.log(`settings_save failed: ${error.message}`),
  );

button("start", call("timer_start"));
button("pause", call("timer_pause"));
button("resume", call("timer_resume"));
button("skip", call("timer_skip"));
button("reset", call("timer_reset"));
button("finish phase", () => backend.finishPhase());
select("speed", ["1", "10", "60"], "1", (v) => (backend.speed = Number(v)));
select("pet", PET_SPECIES, backend.settings.petSpecies, (v) => save({ petSpecies: v }));
select("theme", ["tomato", "native", "warm", "neon", "pink", "bogus"], backend.settings.pixelTheme, (v) => save({ pixelTheme: v }));
select("language", ["system", "en", "zh"], backend.settings.language, (v) => save({ language: v }));
select("pet speed", ["0", "50", "100"], String(backend.settings.petSpeed), (v) => save({ petSpeed: Number(v) }));
select("opacity", ["20", "60", "100"], String(backend.settings.petOpacity), (v) => save({ petOpacity: Number(v) }));
button("update available", () => backend.emit("update:availability", { currentVersion: "0.3.0", version: "0.4.0", date: "2026-03-01", notes: "New trails." }));
button("no update", () => backend.emit("update:availability", null));
select("updater", ["available", "none", "fail", "tampered", "nolength", "stall", "restartfail"], backend.updaterMode, (v) => (backend.updaterMode = v));
button("automatic check", () => backend.handle("settings", "update_open", { manual: false }));
button("close update window", () => backend.emit("update:dismissed", null));
button("launch-at-login fails", () => (backend.failAutostart = !backend.failAutostart));
button("notch unavailable", () => backend.emit("notch:unavailable", { fallbackReason: "No notch on this display" }, "settings"));
