// The SYSTEM tab's application card: the installed version, the update the last check
// announced, and the two buttons that ask for a check.
import { useEffect } from "preact/hooks";
import { useStore } from "../../stores/store";
import { update } from "../../update/store";
import type { MainTexts } from "../../texts/types";
import { requestUpdateCheck } from "../../update/automaticCheck";

const ignore = () => undefined;

export function ApplicationStatus({ t }: { t: MainTexts }) {
  const version = useStore(update.store, (s) => s.currentVersion);
  const available = useStore(update.store, (s) => s.availability);
  useEffect(() => {
    void update.loadCurrentVersion();
    return update.followAvailability();
  }, []);
  const check = () => void requestUpdateCheck(true).catch(ignore);
  return (
    <div class="lo-card lo-app">
      <div class="lo-app-head">
        <div>
          <h2 class="lo-heading">{t.applicationStatus}</h2>
          <p class="lo-app-version">{t.appVersion(version)}</p>
        </div>
        <button type="button" class="lo-round" aria-label={t.checkForUpdates} onClick={check}>
          {t.checkForUpdatesIcon}
        </button>
      </div>
      <div class="lo-app-status" role="status" aria-live="polite" data-status={available ? "available" : "idle"}>
        <span class="lo-app-dot" aria-hidden="true" />
        <span>{available ? t.updateAvailable(available.version) : t.updateIdle}</span>
      </div>
      <button type="button" class="lo-wide" onClick={check}>
        {t.checkForUpdates}
      </button>
    </div>
  );
}
