// Whether the desktop pet hides while a window is fullscreen: its own key, read and saved at
// once by its own commands.
import { invoke, type Invoke } from "../bridge/client";
import { createStoredSwitch, type StoredSwitch } from "./storedSwitch";

export function createHideForFullscreen(call: Invoke = invoke): StoredSwitch {
  return createStoredSwitch({
    initial: true,
    read: async () => (await call<boolean>("desktop_pet_fullscreen_get")) !== false,
    write: async (hides) => (await call<boolean>("desktop_pet_fullscreen_set", { hides })) !== false,
  });
}
