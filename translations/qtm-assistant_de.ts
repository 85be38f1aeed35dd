<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DriveLetterInput</name>
    <message>
        <source>Floppy drive letter</source>
        <translation>Diskettenlaufwerk</translation>
    </message>
</context>
<context>
    <name>Drives</name>
    <message>
        <source>%1: %2, %3 free</source>
        <translation>%1: %2, %3 frei</translation>
    </message>
    <message>
        <source>%1: no disk</source>
        <translation>%1: kein Datenträger</translation>
    </message>
    <message>
        <source>%1: no drive</source>
        <translation>%1: kein Laufwerk</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Ungültiger Prozeduraufruf oder ungültiges Argument</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typen unverträglich</translation>
    </message>
    <message>
        <source>Bad file name or number</source>
        <translation>Dateiname oder -nummer falsch</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>File already open</source>
        <translation>Datei bereits geöffnet</translation>
    </message>
    <message>
        <source>Device I/O error</source>
        <translation>E/A-Fehler des Geräts</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Datei existiert bereits</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>Device unavailable</source>
        <translation>Gerät nicht verfügbar</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Disk not ready</source>
        <translation>Datenträger nicht bereit</translation>
    </message>
    <message>
        <source>Path/File access error</source>
        <translation>Fehler beim Zugriff auf Pfad/Datei</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Pfad nicht gefunden</translation>
    </message>
    <message>
        <source>Object variable or With block variable not set</source>
        <translation>Objektvariable oder With-Blockvariable nicht festgelegt</translation>
    </message>
    <message>
        <source>Invalid use of Null</source>
        <translation>Unzulässige Verwendung von Null</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Anwendungs- oder objektdefinierter Fehler</translation>
    </message>
</context>
<context>
    <name>FloppyCopy</name>
    <message>
        <source>The copy on the floppy does not match the package</source>
        <translation>Die Kopie auf der Diskette stimmt nicht mit dem Paket überein</translation>
    </message>
    <message>
        <source>The package was successfully copied to the floppy disk.</source>
        <translation>Das Paket wurde erfolgreich auf die Diskette kopiert.</translation>
    </message>
    <message>
        <source>There was an error copying the database file to the<byte value="xd"/>floppy disk. Try another floppy, or exit out the<byte value="xd"/>application.</source>
        <translation>Beim Kopieren der Datenbankdatei auf die Diskette ist ein<byte value="xd"/>Fehler aufgetreten. Versuchen Sie es mit einer anderen<byte value="xd"/>Diskette, oder beenden Sie das Programm.</translation>
    </message>
    <message>
        <source>There is not enough space on the floppy you inserted.<byte value="xd"/>Make sure you have inserted a blank formatted disk, and try again.</source>
        <translation>Auf der eingelegten Diskette ist nicht genug Platz.<byte value="xd"/>Legen Sie eine leere, formatierte Diskette ein, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Error accessing floppy drive. Make sure you entered<byte value="xd"/>the correct drive letter, and that the drive is<byte value="xd"/>free of errors.</source>
        <translation>Fehler beim Zugriff auf das Diskettenlaufwerk. Prüfen Sie,<byte value="xd"/>ob Sie den richtigen Laufwerksbuchstaben eingegeben haben<byte value="xd"/>und ob das Laufwerk fehlerfrei arbeitet.</translation>
    </message>
    <message>
        <source>Error accessing floppy drive. Make sure you have inserted<byte value="xd"/>a blank formatted disk, and try again.</source>
        <translation>Fehler beim Zugriff auf das Diskettenlaufwerk. Legen Sie eine<byte value="xd"/>leere, formatierte Diskette ein, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Error accessing floppy drive. Error description is listed below.<byte value="xd"/><byte value="xd"/>%1  %2</source>
        <translation>Fehler beim Zugriff auf das Diskettenlaufwerk. Die Fehlerbeschreibung steht unten.<byte value="xd"/><byte value="xd"/>%1  %2</translation>
    </message>
    <message>
        <source>Error ...</source>
        <translation>Fehler ...</translation>
    </message>
    <message>
        <source>Floppy Drive Error ...</source>
        <translation>Fehler am Diskettenlaufwerk ...</translation>
    </message>
    <message>
        <source>Cannot make a work directory in %1: %2</source>
        <translation>Arbeitsverzeichnis in %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>does not exist</source>
        <translation>existiert nicht</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>holds no OpenPGP public key</source>
        <translation>enthält keinen öffentlichen OpenPGP-Schlüssel</translation>
    </message>
    <message>
        <source>holds a private key; the site needs the office&apos;s public key only</source>
        <translation>enthält einen privaten Schlüssel; der Standort braucht nur den öffentlichen Schlüssel der Zentrale</translation>
    </message>
    <message>
        <source>holds more than one key; it must hold the office&apos;s key alone</source>
        <translation>enthält mehr als einen Schlüssel; sie darf nur den Schlüssel der Zentrale enthalten</translation>
    </message>
    <message>
        <source>holds a key that expired on %1</source>
        <translation>enthält einen Schlüssel, der am %1 abgelaufen ist</translation>
    </message>
    <message>
        <source>holds a key that has expired</source>
        <translation>enthält einen abgelaufenen Schlüssel</translation>
    </message>
    <message>
        <source>holds a key that has been revoked</source>
        <translation>enthält einen widerrufenen Schlüssel</translation>
    </message>
    <message>
        <source>holds a key that cannot be used to encrypt</source>
        <translation>enthält einen Schlüssel, mit dem nicht verschlüsselt werden kann</translation>
    </message>
    <message>
        <source>could not be used with GnuPG (%1)</source>
        <translation>konnte mit GnuPG nicht verwendet werden (%1)</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The copy cannot be encrypted: the key file %1 %2.</source>
        <translation>Die Kopie kann nicht verschlüsselt werden: die Schlüsseldatei %1 %2.</translation>
    </message>
    <message>
        <source>The copy is encrypted for %1 (key %2).</source>
        <translation>Die Kopie ist verschlüsselt für %1 (Schlüssel %2).</translation>
    </message>
    <message>
        <source>The package cannot be encrypted for the office:<byte value="xd"/>the key file %1 %2.<byte value="xd"/>Nothing is copied until the key file is fixed.</source>
        <translation>Das Paket kann nicht für die Zentrale verschlüsselt werden:<byte value="xd"/>die Schlüsseldatei %1 %2.<byte value="xd"/>Es wird nichts kopiert, bis die Schlüsseldatei in Ordnung ist.</translation>
    </message>
    <message>
        <source>Encryption Error ...</source>
        <translation>Fehler bei der Verschlüsselung ...</translation>
    </message>
    <message>
        <source>The disk can now be removed.</source>
        <translation>Der Datenträger kann jetzt entfernt werden.</translation>
    </message>
    <message>
        <source>The disk is still in use and must be ejected before it is removed.</source>
        <translation>Der Datenträger wird noch verwendet und muss ausgeworfen werden, bevor er entfernt wird.</translation>
    </message>
    <message>
        <source>The floppy is write-protected.<byte value="xd"/><byte value="xd"/>%1  %2</source>
        <translation>Die Diskette ist schreibgeschützt.<byte value="xd"/><byte value="xd"/>%1  %2</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>QTM Database Assistant Wizard Help</source>
        <translation>Hilfe zum QTM Database Assistant Wizard</translation>
    </message>
    <message>
        <source>The help file was not found at &lt;b&gt;%1&lt;/b&gt;.</source>
        <translation>Die Hilfedatei wurde unter &lt;b&gt;%1&lt;/b&gt; nicht gefunden.</translation>
    </message>
    <message>
        <source>The help file cannot be read at &lt;b&gt;%1&lt;/b&gt;.</source>
        <translation>Die Hilfedatei unter &lt;b&gt;%1&lt;/b&gt; kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Help file not found&lt;/h2&gt;&lt;p&gt;%1&lt;/p&gt;&lt;p&gt;The help file ZVKDb.hlp belongs in the program&apos;s folder, beside the program. Reinstall the program to restore it.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Hilfedatei nicht gefunden&lt;/h2&gt;&lt;p&gt;%1&lt;/p&gt;&lt;p&gt;Die Hilfedatei ZVKDb.hlp gehört in den Ordner des Programms, neben das Programm. Installieren Sie das Programm neu, um sie wiederherzustellen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Help text</source>
        <translation>Hilfetext</translation>
    </message>
</context>
<context>
    <name>InstallationCheck</name>
    <message>
        <source>An install of the ZVK QTM Database System was not found.<byte value="xd"/><byte value="xd"/>To correct this problem, re-install the database system. The setup program, zoVevUd.exe can be found on your CD.</source>
        <translation>Es wurde keine Installation des ZVK QTM Database System gefunden.<byte value="xd"/><byte value="xd"/>Installieren Sie das Datenbanksystem neu, um das Problem zu beheben. Das Setup-Programm zoVevUd.exe finden Sie auf Ihrer CD.</translation>
    </message>
    <message>
        <source>ZVK QTM Database System was not found in the expected place.<byte value="xd"/><byte value="xd"/>To correct this problem, re-install the database system.The setup program, zoVevUd.exe can be found on your CD.</source>
        <translation>Das ZVK QTM Database System wurde nicht am erwarteten Ort gefunden.<byte value="xd"/><byte value="xd"/>Installieren Sie das Datenbanksystem neu, um das Problem zu beheben. Das Setup-Programm zoVevUd.exe finden Sie auf Ihrer CD.</translation>
    </message>
</context>
<context>
    <name>OpenPgp</name>
    <message>
        <source>cannot make a temporary directory: %1</source>
        <translation>ein temporäres Verzeichnis kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>GnuPG (gpg) is not available: %1</source>
        <translation>GnuPG (gpg) ist nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>it is a directory</source>
        <translation>es ist ein Verzeichnis</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
</context>
<context>
    <name>PathLabel</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
</context>
<context>
    <name>ReportError</name>
    <message>
        <source>An error has occurred. The error description is listed below. <byte value="xd"/>Click OK to abort the application.<byte value="xd"/><byte value="xd"/>%1  %2</source>
        <translation>Es ist ein Fehler aufgetreten. Die Fehlerbeschreibung steht unten.<byte value="xd"/>Klicken Sie auf OK, um das Programm abzubrechen.<byte value="xd"/><byte value="xd"/>%1  %2</translation>
    </message>
    <message>
        <source>Database not in expected format or is corrupt.<byte value="xd"/>Click OK to abort the application.</source>
        <translation>Die Datenbank hat nicht das erwartete Format oder ist beschädigt.<byte value="xd"/>Klicken Sie auf OK, um das Programm abzubrechen.</translation>
    </message>
    <message>
        <source>error writing to transaction log. Please contact the program vendor. Do not send package to ZVK. Click OK to abort the application.</source>
        <translation>Fehler beim Schreiben in das Transaktionsprotokoll. Bitte wenden Sie sich an den Hersteller des Programms. Senden Sie das Paket nicht an ZVK. Klicken Sie auf OK, um das Programm abzubrechen.</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>Version %1.%2.%3</source>
        <translation>Version %1.%2.%3</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>This application will package up student information and test scores for students who take the ZVK QTM Simulation Series.</source>
        <translation>Dieses Programm stellt die Teilnehmerdaten und Testergebnisse der Teilnehmer an der ZVK QTM Simulation Series zu einem Paket zusammen.</translation>
    </message>
    <message>
        <source>Developed for ZVK</source>
        <translation>Entwickelt für ZVK</translation>
    </message>
    <message>
        <source>ZVK logo</source>
        <translation>ZVK-Logo</translation>
    </message>
    <message>
        <source>Copyright (C) ZVK. All rights reserved.</source>
        <translation>Copyright (C) ZVK. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;System Info...</source>
        <translation>&amp;Systeminfo...</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Info über %1</translation>
    </message>
    <message>
        <source>System Information Is Unavailable At This Time</source>
        <translation>Die Systeminformationen sind zurzeit nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>frmDrives</name>
    <message>
        <source>%1 (default)</source>
        <translation>%1 (Standard)</translation>
    </message>
    <message>
        <source>%1 (chosen medium)</source>
        <translation>%1 (gewähltes Medium)</translation>
    </message>
    <message>
        <source>%1 (chosen directory)</source>
        <translation>%1 (gewähltes Verzeichnis)</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Laufwerke</translation>
    </message>
    <message>
        <source>Removable &amp;media:</source>
        <translation>&amp;Wechselmedien:</translation>
    </message>
    <message>
        <source>Removable media</source>
        <translation>Wechselmedien</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>File system</source>
        <translation>Dateisystem</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Mounted at</source>
        <translation>Eingehängt unter</translation>
    </message>
    <message>
        <source>Drive &amp;letter:</source>
        <translation>&amp;Laufwerksbuchstabe:</translation>
    </message>
    <message>
        <source>Drive letter</source>
        <translation>Laufwerksbuchstabe</translation>
    </message>
    <message>
        <source>Use the &amp;Selected Medium</source>
        <translation>&amp;Ausgewähltes Medium verwenden</translation>
    </message>
    <message>
        <source>Use a &amp;Directory...</source>
        <translation>&amp;Verzeichnis verwenden...</translation>
    </message>
    <message>
        <source>Use the De&amp;fault</source>
        <translation>&amp;Standard verwenden</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>not mounted</source>
        <translation>nicht eingehängt</translation>
    </message>
    <message>
        <source>Removable media cannot be listed on this system.</source>
        <translation>Wechselmedien können auf diesem System nicht aufgelistet werden.</translation>
    </message>
    <message>
        <source>No removable medium is plugged in.</source>
        <translation>Es ist kein Wechselmedium angeschlossen.</translation>
    </message>
    <message>
        <source>The drive setting could not be saved.<byte value="xd"/><byte value="xd"/>%1  %2</source>
        <translation>Die Laufwerkseinstellung konnte nicht gespeichert werden.<byte value="xd"/><byte value="xd"/>%1  %2</translation>
    </message>
    <message>
        <source>Directory for Drive %1</source>
        <translation>Verzeichnis für Laufwerk %1</translation>
    </message>
</context>
<context>
    <name>frmEarlierPackages</name>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>%1 candidates, %2 tests</source>
        <translation>%1 Teilnehmer, %2 Tests</translation>
    </message>
    <message>
        <source>%1 candidates, %2 test</source>
        <translation>%1 Teilnehmer, %2 Test</translation>
    </message>
    <message>
        <source>%1 candidate, %2 tests</source>
        <translation>%1 Teilnehmer, %2 Tests</translation>
    </message>
    <message>
        <source>%1 candidate, %2 test</source>
        <translation>%1 Teilnehmer, %2 Test</translation>
    </message>
    <message>
        <source>Earlier Packages</source>
        <translation>Frühere Pakete</translation>
    </message>
    <message>
        <source>&amp;Packages in the archive:</source>
        <translation>&amp;Pakete im Archiv:</translation>
    </message>
    <message>
        <source>Packages in the archive</source>
        <translation>Pakete im Archiv</translation>
    </message>
    <message>
        <source>Package</source>
        <translation>Paket</translation>
    </message>
    <message>
        <source>Made</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>There are no packages in the archive.</source>
        <translation>Im Archiv sind keine Pakete vorhanden.</translation>
    </message>
    <message>
        <source>Floppy &amp;drive letter:</source>
        <translation>Disketten&amp;laufwerk:</translation>
    </message>
    <message>
        <source> * Floppy should be blank.</source>
        <translation> * Die Diskette sollte leer sein.</translation>
    </message>
    <message>
        <source>Working ...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>not logged: its rows were packaged again</source>
        <translation>nicht protokolliert: seine Zeilen wurden erneut verpackt</translation>
    </message>
    <message>
        <source>too large for a floppy</source>
        <translation>zu groß für eine Diskette</translation>
    </message>
    <message>
        <source>reading ...</source>
        <translation>wird gelesen ...</translation>
    </message>
    <message>
        <source>the file is missing</source>
        <translation>die Datei fehlt</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>not a database</source>
        <translation>keine Datenbank</translation>
    </message>
    <message>
        <source>the file is cut short</source>
        <translation>die Datei ist abgeschnitten</translation>
    </message>
    <message>
        <source>an unfinished change lies beside it</source>
        <translation>neben ihr liegt eine unvollendete Änderung</translation>
    </message>
    <message>
        <source>part of it is still in its write-ahead log</source>
        <translation>ein Teil steht noch in ihrem Write-Ahead-Log</translation>
    </message>
    <message>
        <source>it has no table %1</source>
        <translation>ihr fehlt die Tabelle %1</translation>
    </message>
    <message>
        <source>reading it takes too much work</source>
        <translation>das Lesen erfordert zu viel Arbeit</translation>
    </message>
    <message>
        <source>the file is damaged</source>
        <translation>die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>The package %1 cannot be read (%2), so it must not be sent.<byte value="xd"/>Choose another package.</source>
        <translation>Das Paket %1 kann nicht gelesen werden (%2) und darf daher nicht gesendet werden.<byte value="xd"/>Wählen Sie ein anderes Paket.</translation>
    </message>
    <message>
        <source>The package %1 was never entered in the transaction log: its rows were packaged again, and ZVK would get them twice.<byte value="xd"/><byte value="xd"/>Copy it all the same?</source>
        <translation>Das Paket %1 wurde nie in das Transaktionsprotokoll eingetragen: Seine Zeilen wurden erneut verpackt, und ZVK würde sie doppelt erhalten.<byte value="xd"/><byte value="xd"/>Trotzdem kopieren?</translation>
    </message>
    <message>
        <source>The package %1 is too large to fit on a floppy (more than 1,400,000 bytes).<byte value="xd"/><byte value="xd"/>Copy it all the same?</source>
        <translation>Das Paket %1 ist zu groß für eine Diskette (mehr als 1.400.000 Byte).<byte value="xd"/><byte value="xd"/>Trotzdem kopieren?</translation>
    </message>
    <message>
        <source>The package %1 is still being checked.<byte value="xd"/>Try again in a moment.</source>
        <translation>Das Paket %1 wird noch geprüft.<byte value="xd"/>Versuchen Sie es gleich noch einmal.</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation>O&amp;K</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Copy an Earlier Package...</source>
        <translation>Früheres Paket &amp;kopieren...</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Show Wallpaper</source>
        <translation>&amp;Hintergrundbild anzeigen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Help Contents...</source>
        <translation>&amp;Inhalt...</translation>
    </message>
    <message>
        <source>&amp;About QTM Database Assistant Wizard...</source>
        <translation>&amp;Info über QTM Database Assistant Wizard...</translation>
    </message>
    <message>
        <source>This program will package new student records and new test scores into a database file. You can then send the file to ZVK.</source>
        <translation>Dieses Programm fasst neue Teilnehmerdaten und neue Testergebnisse in einer Datenbankdatei zusammen. Diese Datei können Sie dann an ZVK senden.</translation>
    </message>
    <message>
        <source>Ready to package new student records.</source>
        <translation>Bereit zum Verpacken neuer Teilnehmerdaten.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Package created. Click &apos;Ok&apos; to continue.</source>
        <translation>Paket erstellt. Klicken Sie auf „OK“, um fortzufahren.</translation>
    </message>
    <message>
        <source>Working ...</source>
        <translation>Bitte warten ...</translation>
    </message>
    <message>
        <source>&amp;Begin</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>It&apos;s highly recommended you send a copy to ZVK immediately. To copy the package to a floppy, please enter drive letter (A or B) of your floppy drive, and then click the &apos;Copy&apos; button.</source>
        <translation>Es wird dringend empfohlen, sofort eine Kopie an ZVK zu senden. Um das Paket auf eine Diskette zu kopieren, geben Sie den Buchstaben Ihres Diskettenlaufwerks (A oder B) ein, und klicken Sie dann auf „Kopieren“.</translation>
    </message>
    <message>
        <source>Floppy &amp;drive letter:</source>
        <translation>Disketten&amp;laufwerk:</translation>
    </message>
    <message>
        <source> * Floppy should be blank.</source>
        <translation> * Die Diskette sollte leer sein.</translation>
    </message>
    <message>
        <source>Note: After you have made a floppy, you can mail the floppy to ZVK, or you can send the file on the floppy electronically.</source>
        <translation>Hinweis: Sobald die Diskette erstellt ist, können Sie sie per Post an ZVK schicken oder die Datei auf der Diskette elektronisch senden.</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <extracomment>Leaves before a copy was made; must read differently from &quot;&amp;Exit&quot;, which the button becomes once the copy is made.</extracomment>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>There are no new students or test scores to package.</source>
        <translation>Es gibt keine neuen Teilnehmer oder Testergebnisse zum Verpacken.</translation>
    </message>
    <message>
        <source>Package was created, but too large to fit on a floppy.You must send the thile file by some other means.</source>
        <translation>Das Paket wurde erstellt, ist aber zu groß für eine Diskette. Sie müssen die Datei auf anderem Weg senden.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit?</source>
        <translation>Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>The wallpaper setting could not be saved.<byte value="xd"/><byte value="xd"/>%1  %2</source>
        <translation>Die Einstellung für das Hintergrundbild konnte nicht gespeichert werden.<byte value="xd"/><byte value="xd"/>%1  %2</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>Click &apos;Exit&apos; to quit application.</source>
        <translation>%1<byte value="xd"/>Klicken Sie auf „Beenden“, um das Programm zu beenden.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit?<byte value="xd"/>A floppy has not been created.</source>
        <translation>Möchten Sie das Programm wirklich beenden?<byte value="xd"/>Es wurde noch keine Diskette erstellt.</translation>
    </message>
    <message>
        <source>&amp;Drives...</source>
        <translation>&amp;Laufwerke...</translation>
    </message>
    <message>
        <source>Packaging progress</source>
        <translation>Fortschritt der Paketerstellung</translation>
    </message>
    <message>
        <source>Waiting for the site&apos;s database ...</source>
        <translation>Warte auf die Datenbank des Standorts ...</translation>
    </message>
</context>
<context>
    <name>mdlDatabase</name>
    <message>
        <source>Application&apos;s directory structure is invalid. Cannot process student information and test scores.</source>
        <translation>Die Verzeichnisstruktur der Anwendung ist ungültig. Teilnehmerdaten und Testergebnisse können nicht verarbeitet werden.</translation>
    </message>
    <message>
        <source>Local database containing student records was not found. Click Exit, make sure dbLocal.mdb is at the location shown below, and then run application again.</source>
        <translation>Die lokale Datenbank mit den Teilnehmerdaten wurde nicht gefunden. Klicken Sie auf „Beenden“, stellen Sie sicher, dass dbLocal.mdb am unten angezeigten Ort liegt, und starten Sie das Programm dann erneut.</translation>
    </message>
    <message>
        <source>Package database file was not found. Click Exit, make sure dbDistribute.mdb is at the location shown below, and then run application again.</source>
        <translation>Die Paketdatenbank wurde nicht gefunden. Klicken Sie auf „Beenden“, stellen Sie sicher, dass dbDistribute.mdb am unten angezeigten Ort liegt, und starten Sie das Programm dann erneut.</translation>
    </message>
    <message>
        <source>You have reached the maximum allowable<byte value="xd"/>packages that can be created in one day.<byte value="xd"/><byte value="xd"/>Click &apos;OK&apos; to exit program.</source>
        <translation>Sie haben die Höchstzahl an Paketen erreicht,<byte value="xd"/>die an einem Tag erstellt werden können.<byte value="xd"/><byte value="xd"/>Klicken Sie auf „OK“, um das Programm zu beenden.</translation>
    </message>
    <message>
        <source>Another QTM Database Assistant Wizard is already working on this site.<byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Click &apos;OK&apos; to exit program.</source>
        <translation>Ein anderer QTM Database Assistant Wizard arbeitet bereits mit den Daten dieses Standorts.<byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Klicken Sie auf „OK“, um das Programm zu beenden.</translation>
    </message>
</context>
</TS>
