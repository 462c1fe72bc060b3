// The update window: the offer of a new version or of the restart that finishes it, and
// otherwise one status line (checking, downloading, up to date, the failure) with a button.
import { useEffect, useRef } from "preact/hooks";
import { settings } from "../stores/settings";
import { useStore } from "../stores/store";
import { timer } from "../stores/timer";
import { mainTexts, useDocumentLanguage, useLanguage } from "../texts/language";
import type { Language, MainTexts } from "../texts/types";
import { update, type UpdateError, type UpdateState } from "./store";
import { formatReleaseDate } from "./releaseDate";
import { startUpdatePage, type UpdatePage } from "./updatePage";
import "./update.css";

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

export function errorTextOf(t: MainTexts, error: UpdateError | null): string {
  switch (error?.kind) {
    case "network":
      return t.updateErrorNetwork;
    case "invalidManifest":
      return t.updateErrorManifest;
    case "missingArchitecture":
      return t.updateErrorArchitecture;
    case "signature":
      return t.updateErrorSignature;
    case "download":
      return t.updateErrorDownload;
    case "install":
      return t.updateErrorInstall;
    case "restart":
      return t.updateErrorRestart;
    case "packageManaged":
      return t.updateErrorPackageManaged;
    case "folderNotWritable":
      return t.updateErrorFolderNotWritable;
    default:
      return t.updateErrorUnknown;
  }
}

export function statusTitle(t: MainTexts, state: Pick<UpdateState, "status" | "error">): string {
  switch (state.status) {
    case "checking":
      return t.checkingForUpdates;
    case "downloading":
      return t.updateDownloading;
    case "relaunching":
      return t.updateRelaunching;
    case "upToDate":
      return t.updateUpToDate;
    case "error":
      return errorTextOf(t, state.error);
    default:
      return t.updateIdle;
  }
}

export function UpdateView() {
  const language = useLanguage();
  const t = mainTexts(language);
  useDocumentLanguage(language);
  const theme = useStore(settings.store, (s) => s.pixelTheme);
  const state = useStore(update.store, (s) => s);
  const phase = useStore(timer.store, (s) => s.phase);
  const page = useRef<UpdatePage | null>(null);
  useEffect(() => {
    const started = startUpdatePage();
    page.current = started;
    return () => {
      started.stop();
      page.current = null;
    };
  }, []);
  const later = () => page.current?.requests.later();
  const controller = () => page.current?.controller;
  const offering = state.status === "available" || state.status === "readyToRestart";

  return (
    <div class="view-root view-update" data-pixel-theme={theme}>
      {offering ? (
        state.prompt === "available" && state.availableUpdate ? (
          <Offer
            key="available"
            badge={t.updateAvailableBadge}
            title={t.updateAvailableTitle(state.availableUpdate.version)}
            body={t.updateAvailableDescription(state.currentVersion, state.availableUpdate.version)}
            released={releasedLine(t, state.availableUpdate.date, language)}
            notes={state.availableUpdate.notes ?? null}
            notesHeading={t.releaseNotes}
            later={t.updateLater}
            confirm={t.downloadAndInstall}
            onLater={later}
            onConfirm={() => void controller()?.downloadAndInstall()}
          />
        ) : state.prompt === "restart" ? (
          <Offer
            key="restart"
            badge={t.updateInstalledBadge}
            title={t.restartRequiredTitle}
            body={t.restartRequiredDescription}
            released={null}
            notes={null}
            notesHeading={t.releaseNotes}
            later={t.updateLater}
            confirm={phase === "focus" ? t.restartAfterFocus : t.restartNow}
            confirmDisabled={phase === "focus"}
            onLater={later}
            onConfirm={() => void controller()?.restart()}
          />
        ) : null
      ) : (
        <Status t={t} state={state} onLater={later} onRetry={() => page.current?.requests.retry()} />
      )}
    </div>
  );
}

function releasedLine(t: MainTexts, date: string | null | undefined, language: Language): string | null {
  const formatted = formatReleaseDate(date, language);
  return formatted === null ? null : t.releaseDate(formatted);
}

interface OfferProps {
  badge: string;
  title: string;
  body: string;
  released: string | null;
  notes: string | null;
  notesHeading: string;
  later: string;
  confirm: string;
  confirmDisabled?: boolean;
  onLater(): void;
  onConfirm(): void;
}

function Offer(props: OfferProps) {
  const dialog = useRef<HTMLElement>(null);
  const confirm = useRef<HTMLButtonElement>(null);
  const onLater = useRef(props.onLater);
  onLater.current = props.onLater;

  // The offer takes the focus when it appears and hands it back when it goes.
  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const target = confirm.current && !confirm.current.disabled ? confirm.current : focusables(dialog.current)[0];
    target?.focus();
    return () => {
      if (previous && previous !== document.body && previous.isConnected) previous.focus();
    };
  }, []);

  // Escape dismisses; Tab and Shift+Tab go round the dialog's own controls only.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onLater.current();
      } else if (event.key === "Tab") {
        const items = focusables(dialog.current);
        event.preventDefault();
        if (items.length === 0) return;
        const at = items.indexOf(document.activeElement as HTMLElement);
        const next = at < 0 ? (event.shiftKey ? items.length - 1 : 0) : (at + (event.shiftKey ? -1 : 1) + items.length) % items.length;
        items[next].focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return (
    <section
      ref={dialog}
      class="up-offer"
      role="dialog"
      aria-modal="true"
      aria-labelledby="up-offer-title"
      aria-describedby="up-offer-body"
    >
      <span class="up-badge">{props.badge}</span>
      <h1 id="up-offer-title" class="up-title">
        {props.title}
      </h1>
      <p id="up-offer-body" class="up-body">
        {props.body}
      </p>
      {props.released !== null && <p class="up-released">{props.released}</p>}
      {props.notes !== null && (
        <section class="up-notes" tabIndex={0} aria-labelledby="up-notes-heading">
          <h2 id="up-notes-heading" class="up-notes-heading">
            {props.notesHeading}
          </h2>
          <p class="up-notes-text">{props.notes}</p>
        </section>
      )}
      <div class="up-actions">
        <button type="button" class="up-button" onClick={props.onLater}>
          {props.later}
        </button>
        <button
          ref={confirm}
          type="button"
          class="up-button up-confirm"
          disabled={props.confirmDisabled}
          onClick={props.onConfirm}
        >
          {props.confirm}
        </button>
      </div>
    </section>
  );
}

function focusables(root: HTMLElement | null): HTMLElement[] {
  if (!root) return [];
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => !(el as HTMLButtonElement).disabled);
}

function Status({ t, state, onLater, onRetry }: { t: MainTexts; state: UpdateState; onLater(): void; onRetry(): void }) {
  // Trying again cannot change where a packaged copy's updates come from.
  const failed = state.status === "error" && state.error?.kind !== "packageManaged";
  const percent = state.progress?.percent ?? null;
  return (
    <section class="up-status" role="status" aria-live="polite" data-status={state.status}>
      <p class="up-status-title">{statusTitle(t, state)}</p>
      {state.status === "downloading" && (
        <>
          <div class={`up-meter${percent === null ? " up-meter-unknown" : ""}`} aria-hidden="true">
            <span style={percent === null ? undefined : { width: `${percent}%` }} />
          </div>
          <p class="up-progress">{percent === null ? t.updateDownloading : t.percent(percent)}</p>
        </>
      )}
      {failed ? (
        <button type="button" class="up-button up-confirm" onClick={onRetry}>
          {t.retryUpdate}
        </button>
      ) : (
        <button type="button" class="up-button" onClick={onLater}>
          {t.updateLater}
        </button>
      )}
    </section>
  );
}
