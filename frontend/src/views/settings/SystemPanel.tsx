// The SYSTEM tab: language, the switches kept outside the settings record (launch at login,
// hiding for fullscreen, quiet focus) beside the saved ones, and the application status.
import type { AppSettings } from "../../stores/settings";
import { createLaunchAtLogin } from "../../stores/launchAtLogin";
import { createHideForFullscreen } from "../../stores/petFullscreen";
import { createQuietPreference, QUIET_PREFERENCES, type QuietPreference } from "../../stores/quietFocus";
import type { StoredSwitch, SwitchState } from "../../stores/storedSwitch";
import { ApplicationStatus } from "./ApplicationStatus";
import { Dropdown, Toggle } from "./controls";
import { LANGUAGES } from "./model";
import { Panel, type PanelProps } from "./Panel";
import { useLoaded } from "./useLoaded";

type SwitchView = SwitchState & { toggle: () => Promise<void> };

/** One switch for this view's life, read when the view starts. */
function useStoredSwitch(create: () => StoredSwitch): SwitchView {
  const [state, control] = useLoaded(create);
  return { ...state, toggle: control.toggle };
}

export type SystemSwitches = { login: SwitchView; fullscreen: SwitchView; quiet: Record<QuietPreference, SwitchView> };

/** Called by the view from its start, so the switches are read while its window is still hidden. */
export function useSystemSwitches(): SystemSwitches {
  return {
    login: useStoredSwitch(() => createLaunchAtLogin()),
    fullscreen: useStoredSwitch(() => createHideForFullscreen()),
    quiet: {
      quietFocus: useStoredSwitch(() => createQuietPreference("quietFocus")),
      pauseMusic: useStoredSwitch(() => createQuietPreference("pauseMusic")),
      playSounds: useStoredSwitch(() => createQuietPreference("playSounds")),
    },
  };
}

export function SystemPanel({ t, draft, edit, switches, selected }: PanelProps & { switches: SystemSwitches }) {
  const { login, fullscreen, quiet } = switches;
  const languages = LANGUAGES.map((value) => ({ value, label: t.languageLabels[value] }));
  return (
    <Panel tab="system" selected={selected}>
      <div class="lo-card lo-rows">
        <div class="lo-row">
          <span class="lo-row-label">{t.language}</span>
          <Dropdown label={t.language} value={draft.language} options={languages} onSelect={(v) => edit({ language: v as AppSettings["language"] })} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.launchAtLogin}</span>
          <Toggle label={t.launchAtLogin} on={login.enabled} disabled={login.busy} onToggle={() => void login.toggle()} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.desktopCountdown}</span>
          <Toggle
            label={t.desktopCountdown}
            on={draft.showDesktopPetCountdown}
            onToggle={() => edit({ showDesktopPetCountdown: !draft.showDesktopPetCountdown })}
          />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.hideForFullscreen}</span>
          <Toggle label={t.hideForFullscreen} on={fullscreen.enabled} disabled={fullscreen.busy} onToggle={() => void fullscreen.toggle()} />
        </div>
        <div class="lo-row">
          <span class="lo-row-label">{t.autoCheckUpdates}</span>
          <Toggle label={t.autoCheckUpdates} on={draft.autoCheckUpdates} onToggle={() => edit({ autoCheckUpdates: !draft.autoCheckUpdates })} />
        </div>
        {QUIET_PREFERENCES.map((key) => (
          <div class="lo-row" key={key}>
            <span class="lo-row-label">{t[key]}</span>
            <Toggle label={t[key]} on={quiet[key].enabled} disabled={quiet[key].busy} onToggle={() => void quiet[key].toggle()} />
          </div>
        ))}
      </div>
      <ApplicationStatus t={t} />
    </Panel>
  );
}
