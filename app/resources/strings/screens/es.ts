<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>Conecte su dispositivo al ordenador</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Conecte su dispositivo Android al ordenador con un cable USB. Durante el proceso, no inicie ningún otro programa de gestión de teléfonos Android.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>El dispositivo está conectado pero no se reconoce</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>Si no se reconoce su teléfono, pruebe los siguientes pasos.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Compruebe primero la conexión USB y mantenga el dispositivo encendido.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Desconecte el dispositivo y vuelva a conectarlo, o simplemente use otro puerto USB.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Busque el mensaje de conexión en la barra de notificaciones y cambie el modo USB de carga a MTP.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>No se pudo detectar su dispositivo</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Pruebe una de las siguientes opciones:</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. Haga clic en</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Vuelva a conectar su dispositivo</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. Pruebe con otro cable USB</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. Reinicie su dispositivo</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Seleccione los tipos de datos que desea recuperar:</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contactos</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Historial de llamadas</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Mensajes</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>Mensajes y adjuntos de WhatsApp</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galería</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Vídeos</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Documentos</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Siga estos pasos para activar la depuración USB y continuar</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3 o anterior</translation>
    </message>
    <message>
        <source>For Android 3.0 to 4.1</source>
        <translation>Android 3.0 a 4.1</translation>
    </message>
    <message>
        <source>For Android 4.2 to 5.2</source>
        <translation>Android 4.2 a 5.2</translation>
    </message>
    <message>
        <source>For Android 6.0 or newer</source>
        <translation>Android 6.0 o posterior</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Abra "Ajustes"</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. "Aplicaciones"</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. "Desarrollo"</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. Active "Depuración USB"</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Abra "Ajustes" &gt; "Información del teléfono"</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Toque 7 veces seguidas "Número de compilación" &gt; "Atrás"</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Toque "Información de software"</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Toque 7 veces seguidas "Número de compilación" &gt; "Atrás"</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. "Opciones de desarrollador"</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. Active "Opciones de desarrollador" &gt; "Depuración USB"</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Siga los pasos siguientes para volver a conectar su dispositivo.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>Si la versión del sistema es 4.2.2 o posterior, autorice el ordenador en su dispositivo como se muestra abajo.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>versión del sistema es 4.2.2 o posterior</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Mostrar de nuevo</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Información del dispositivo comprobada.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Análisis adicional del dispositivo completado.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Error de root. Haga clic en «Root avanzado» para rootear el teléfono y poder analizar por completo los datos eliminados.</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>Root avanzado</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>Analizando el dispositivo, espere</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>¿Seguro que desea volver al inicio? Si lo hace, los resultados del análisis no se guardarán.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>El dispositivo se ha desconectado. Vuelva a conectarlo y analícelo de nuevo. ¿Desea reiniciar el análisis?</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>El dispositivo está conectado. ¿Desea reiniciar el análisis?</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>Acerca de Phone Salvage</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferencias...</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Salir de Phone Salvage</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Ventana</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Maximizar</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>Pantalla completa</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Ayuda de Phone Salvage</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>Sitio web: </translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>Versión: %@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>Phone Salvage está protegido por las leyes de derechos de autor. Solo puede copiarse y distribuirse según lo permita su licencia.</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>Contactos(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>Historial de llamadas(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>Mensajes(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>Adjuntos de WhatsApp(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>Galería(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>Vídeos(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>Audio(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>Documentos(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Tiempo restante:</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Calculando...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Deteniendo...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Recuperar</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nombre del dispositivo:</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Tipo de dispositivo:</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>Versión del dispositivo:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Número de serie:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reanudar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>El análisis no podrá reanudarse después. ¿Seguro que desea detener el análisis?</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Mostrar todo</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>Mostrar solo eliminados</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Mostrar solo existentes</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duración</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Número de teléfono</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>Para: %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Entrante</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Saliente</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Perdida</translation>
    </message>
</context>
</TS>
