// The persons view: role profiles that template slots copy from.
import { useCallback, useEffect, useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { useStore } from "../lib/store";
import { nav, navigationStore } from "../nav/navigation";
import { storeErrorText } from "../templates/storeErrorText";
import type { Person } from "../templates/templateRecord";
import { newPersonDraft } from "./newPersonDraft";
import { PersonEditor } from "./PersonEditor";
import { PersonList } from "./PersonList";

export function PersonsPage() {
  const { returnToBulk } = useStore(navigationStore);
  const [persons, setPersons] = useState<Person[]>([]);
  const [working, setWorking] = useState<Person | null>(null);
  const [status, setStatus] = useState("");
  // Each new draft is an editor of its own until the store gives it an id.
  const draftKey = useRef(0);

  const reload = useCallback(
    () => callCommand("person_list").then((a) => setPersons(Array.isArray(a) ? (a as Person[]) : []), () => setPersons([])),
    [],
  );
  useEffect(() => {
    void reload();
  }, [reload]);

  const save = async () => {
    if (!working) return;
    try {
      const saved = await callCommand<Person>("person_save", { person: working });
      setWorking(saved);
      setStatus("Kişi kaydedildi");
      void reload();
    } catch (reason) {
      setStatus(`Kişi kaydedilemedi: ${storeErrorText(reason)}`);
    }
  };

  const remove = async (person: Person) => {
    try {
      await callCommand("person_delete", { id: person.role_id });
      setWorking((w) => (w?.role_id === person.role_id ? null : w));
      setStatus("Kişi silindi");
      void reload();
    } catch (reason) {
      setStatus(`Kişi silinemedi: ${storeErrorText(reason)}`);
    }
  };

  const newDraft = () => {
    draftKey.current += 1;
    setWorking(newPersonDraft());
  };

  return (
    <div className="template-page persons-page">
      <div className="template-page__bar">
        {returnToBulk && (
          <button type="button" onClick={nav.openBulk}>
            ← Toplu imzaya dön
          </button>
        )}
        <h1 className="persons-page__title">Kişiler</h1>
        <button type="button" onClick={newDraft}>
          Yeni Kişi
        </button>
        <button type="button" onClick={nav.openTemplates}>
          Şablon Düzenleyici
        </button>
        {status && (
          <p role="status" className="template-page__message">
            {status}
          </p>
        )}
      </div>
      <div className="template-page__body">
        <div className="saved-templates">
          <PersonList
            persons={persons}
            editedId={working?.role_id ?? null}
            onChoose={(p) => setWorking(structuredClone(p))}
            onDelete={(p) => void remove(p)}
          />
        </div>
        <div className="persons-page__main">
          {working ? (
            <PersonEditor
              key={working.role_id === "" ? `draft-${draftKey.current}` : working.role_id}
              person={working}
              onChange={setWorking}
              onSave={() => void save()}
            />
          ) : (
            <p className="side-panel__note">Düzenlemek için bir kişi seçin</p>
          )}
        </div>
      </div>
    </div>
  );
}
