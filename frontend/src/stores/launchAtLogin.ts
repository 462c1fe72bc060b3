// Launch at login: the desktop's autostart entry, asked for again after each change so that
// the switch shows what the desktop now has.
import { autostartDisable, autostartEnable, autostartIsEnabled } from "../bridge/facilities";
import { createStoredSwitch, type StoredSwitch } from "./storedSwitch";

export interface AutostartAccess {
  isEnabled(): Promise<boolean>;
  enable(): Promise<void>;
  disable(): Promise<void>;
}

const AUTOSTART: AutostartAccess = { isEnabled: autostartIsEnabled, enable: autostartEnable, disable: autostartDisable };

export function createLaunchAtLogin(autostart: AutostartAccess = AUTOSTART): StoredSwitch {
  const isOn = async () => (await autostart.isEnabled()) === true;
  return createStoredSwitch({
    initial: false,
    read: isOn,
    write: async (next) => {
      await (next ? autostart.enable() : autostart.disable());
      return isOn();
    },
  });
}
