<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>Connectez votre appareil à l'ordinateur</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Connectez votre appareil Android à l'ordinateur avec un câble USB. Pendant l'opération, ne lancez aucun autre logiciel de gestion de téléphones Android.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>L'appareil est connecté mais n'est pas reconnu</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>Si votre téléphone n'est pas reconnu, essayez les étapes suivantes.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Vérifiez d'abord la connexion USB et laissez l'appareil allumé.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Débranchez puis rebranchez l'appareil, ou utilisez simplement un autre port USB.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Ouvrez le message de connexion dans la barre de notifications et passez le mode USB de « Recharge » à MTP.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>Impossible de détecter votre appareil</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Essayez l'une des solutions suivantes :</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. Cliquez sur</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Reconnectez votre appareil</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. Essayez un autre câble USB</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. Redémarrez votre appareil</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Sélectionnez les types de données à récupérer :</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Journal d'appels</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>Messages et pièces jointes WhatsApp</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Vidéos</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Suivez ces étapes pour activer le débogage USB et continuer</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3 ou antérieur</translation>
    </message>
    <message>
        <source>For Android 3.0 to 4.1</source>
        <translation>Android 3.0 à 4.1</translation>
    </message>
    <message>
        <source>For Android 4.2 to 5.2</source>
        <translation>Android 4.2 à 5.2</translation>
    </message>
    <message>
        <source>For Android 6.0 or newer</source>
        <translation>Android 6.0 ou ultérieur</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Ouvrez « Paramètres »</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. « Applications »</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. « Développement »</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. Activez « Débogage USB »</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Ouvrez « Paramètres » &gt; « À propos du téléphone »</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Touchez 7 fois de suite « Numéro de build » &gt; « Retour »</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Touchez « Informations sur le logiciel »</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Touchez 7 fois de suite « Numéro de build » &gt; « Retour »</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. « Options pour les développeurs »</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. Activez « Options pour les développeurs » &gt; « Débogage USB »</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Suivez les étapes ci-dessous pour reconnecter votre appareil.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>Si la version du système est 4.2.2 ou ultérieure, autorisez l'ordinateur sur votre appareil comme ci-dessous.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>version du système est 4.2.2 ou ultérieure</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Afficher à nouveau</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Informations de l'appareil vérifiées.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Analyse approfondie de l'appareil terminée.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Échec du root. Cliquez sur « Root avancé » pour rooter le téléphone et pouvoir analyser entièrement les données supprimées.</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>Root avancé</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>Analyse de l'appareil, veuillez patienter</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>Voulez-vous vraiment revenir à l'accueil ? Les résultats de l'analyse ne seront pas conservés.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>L'appareil a été déconnecté. Reconnectez-le et analysez-le à nouveau. Voulez-vous relancer l'analyse ?</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>L'appareil est connecté. Voulez-vous relancer l'analyse ?</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>À propos de Phone Salvage</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Préférences…</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Quitter Phone Salvage</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Agrandir</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Aide de Phone Salvage</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Commentaires</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>Site web : </translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>Version : %@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvage est protégé par le droit d'auteur. Il ne peut être copié et diffusé que dans les conditions prévues par sa licence.</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>Contacts(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>Historique des appels(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>Messages(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>Pièces jointes WhatsApp(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>Galerie(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>Vidéos(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>Audio(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>Documents(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Temps restant :</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Calcul en cours...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Arrêt en cours...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Récupérer</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nom de l'appareil :</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Type d'appareil :</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>Version de l'appareil :</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Numéro de série :</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>L'analyse ne pourra pas être reprise par la suite. Voulez-vous vraiment arrêter l'analyse ?</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Tout afficher</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>Supprimés uniquement</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Existants uniquement</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Numéro de téléphone</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>À : %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Entrant</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Sortant</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Manqué</translation>
    </message>
</context>
</TS>
