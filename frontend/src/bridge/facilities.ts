// Platform facilities reached through the same channel as commands, named area:operation.
import { invoke, type Json } from "./client";

export const emit = (event: string, payload: Json): Promise<void> =>
  invoke("event:emit", { event, payload });

export const emitTo = (target: string, event: string, payload: Json): Promise<void> =>
  invoke("event:emit_to", { target, event, payload });

export const appVersion = (): Promise<string> => invoke<string>("app:version");
export const appName = (): Promise<string> => invoke<string>("app:name");

export const startDragging = (): Promise<void> => invoke("window:start_dragging");
// Refused by the capability: the window table already sizes every window. Views ask
// anyway and ignore the refusal.
export const setWindowSize = (width: number, height: number): Promise<void> =>
  invoke("window:set_size", { width, height });

export const autostartIsEnabled = (): Promise<boolean> => invoke<boolean>("autostart:is_enabled");
export const autostartEnable = (): Promise<void> => invoke("autostart:enable");
export const autostartDisable = (): Promise<void> => invoke("autostart:disable");

export const openUrl = (url: string): Promise<void> => invoke("opener:open_url", { url });

export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
}

export const updaterCheck = (timeoutMs: number): Promise<UpdateHandle | null> =>
  invoke<UpdateHandle | null>("updater:check", { timeoutMs });
export const updaterDownloadAndInstall = (rid: number, timeoutMs: number): Promise<void> =>
  invoke("updater:download_and_install", { rid, timeoutMs });
export const updaterClose = (rid: number): Promise<void> => invoke("updater:close", { rid });

export const restartProcess = (): Promise<void> => invoke("process:restart");
