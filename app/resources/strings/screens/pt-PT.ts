<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<!-- The screens' texts: the English text is the key; the English table only holds
     the wording shown where it differs from its key. -->
<context>
    <name>PhoneSalvage</name>
    <message>
        <source>Connect Your Device to PC</source>
        <translation>Ligue o seu dispositivo ao computador</translation>
    </message>
    <message>
        <source>Please connect your Android device to PC using a USB cable. During the process, do not start any other Android phone management software.</source>
        <translation>Ligue o seu dispositivo Android ao computador com um cabo USB. Durante o processo, não inicie nenhum outro programa de gestão de telemóveis Android.</translation>
    </message>
    <message>
        <source>Device is connected but unrecognized</source>
        <translation>O dispositivo está ligado mas não é reconhecido</translation>
    </message>
    <message>
        <source>If your phone can not be recognized, please try the following steps.</source>
        <translation>Se o seu telemóvel não for reconhecido, experimente os passos seguintes.</translation>
    </message>
    <message>
        <source>1. Please check your USB connection first, and keep the dvice turned on.</source>
        <translation>1. Verifique primeiro a ligação USB e mantenha o dispositivo ligado.</translation>
    </message>
    <message>
        <source>2. Try to plug out and replug in your device or simple change a USB interface.</source>
        <translation>2. Desligue e volte a ligar o dispositivo, ou utilize simplesmente outra porta USB.</translation>
    </message>
    <message>
        <source>3. Find the connection message from the notification bar, and change the charging mode option to MTP.</source>
        <translation>3. Abra a mensagem de ligação na barra de notificações e mude o modo USB de carregamento para MTP.</translation>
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
        <translation>Sim</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Failed to detect your device</source>
        <translation>Não foi possível detetar o seu dispositivo</translation>
    </message>
    <message>
        <source>Please try one of options beblow:</source>
        <translation>Experimente uma das opções seguintes:</translation>
    </message>
    <message>
        <source>1. Click</source>
        <translation>1. Clique em</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>2. Re-Connect your device</source>
        <translation>2. Volte a ligar o seu dispositivo</translation>
    </message>
    <message>
        <source>3. Please try another USB cable</source>
        <translation>3. Experimente outro cabo USB</translation>
    </message>
    <message>
        <source>4. Restart your device</source>
        <translation>4. Reinicie o seu dispositivo</translation>
    </message>
    <message>
        <source>Select the type of files you want to recover:</source>
        <translation>Selecione os tipos de dados que pretende recuperar:</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contactos</translation>
    </message>
    <message>
        <source>Call History</source>
        <translation>Histórico de chamadas</translation>
    </message>
    <message>
        <source>Messaging</source>
        <translation>Mensagens</translation>
    </message>
    <message>
        <source>WhatsApp messages &amp; attachments</source>
        <translation>Mensagens e anexos do WhatsApp</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galeria</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Áudio</translation>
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
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>Please follow the steps to enable USB debugging to continue</source>
        <translation>Siga estes passos para ativar a depuração USB e continuar</translation>
    </message>
    <message>
        <source>For Android 2.3 or earlier</source>
        <translation>Android 2.3 ou anterior</translation>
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
        <translation>Android 6.0 ou posterior</translation>
    </message>
    <message>
        <source>1. Enter "Settings"</source>
        <translation>1. Abra "Definições"</translation>
    </message>
    <message>
        <source>2. Applications</source>
        <translation>2. "Aplicações"</translation>
    </message>
    <message>
        <source>3. "Developer"</source>
        <translation>3. "Desenvolvimento"</translation>
    </message>
    <message>
        <source>4. "USB debugging"</source>
        <translation>4. Ative "Depuração USB"</translation>
    </message>
    <message>
        <source>1. Enter "Settings" &gt; "About Phone"</source>
        <translation>1. Abra "Definições" &gt; "Acerca do telefone"</translation>
    </message>
    <message>
        <source>2. Tab "Build Number" rapid succession &gt; 7 time in rapid succession &gt; "Back"</source>
        <translation>2. Toque 7 vezes seguidas em "Número de compilação" &gt; "Voltar"</translation>
    </message>
    <message>
        <source>2. Click the "Software info" option</source>
        <translation>2. Toque em "Informações do software"</translation>
    </message>
    <message>
        <source>3. Tab "Builder number" 7 time in rapid succession &gt; "Back"</source>
        <translation>3. Toque 7 vezes seguidas em "Número de compilação" &gt; "Voltar"</translation>
    </message>
    <message>
        <source>4. "Developer options"</source>
        <translation>4. "Opções de programador"</translation>
    </message>
    <message>
        <source>5. Turn on "Developer options" &gt; "USB debugging"</source>
        <translation>5. Ative "Opções de programador" &gt; "Depuração USB"</translation>
    </message>
    <message>
        <source>Please try the ways bellow to connect your device again.</source>
        <translation>Siga os passos abaixo para voltar a ligar o seu dispositivo.</translation>
    </message>
    <message>
        <source>If the OS version is 4.2.2 above, please authorize your PC via your device as below.</source>
        <translation>Se a versão do sistema for 4.2.2 ou superior, autorize o computador no seu dispositivo como mostrado abaixo.</translation>
    </message>
    <message>
        <source>OS version is 4.2.2 above</source>
        <translation>versão do sistema for 4.2.2 ou superior</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Mostrar novamente</translation>
    </message>
    <message>
        <source>Checking device information completed.</source>
        <translation>Informações do dispositivo verificadas.</translation>
    </message>
    <message>
        <source>Further analyzing device completed.</source>
        <translation>Análise adicional do dispositivo concluída.</translation>
    </message>
    <message>
        <source>Root failed. Click the Advanced Root button to root phone successfully for scanning deleted data completedly.</source>
        <translation>Falha no root. Clique em "Root avançado" para fazer root ao telemóvel e poder analisar por completo os dados eliminados.</translation>
    </message>
    <message>
        <source>Advanced Root</source>
        <translation>Root avançado</translation>
    </message>
    <message>
        <source>Scanning device, please wait</source>
        <translation>A analisar o dispositivo, aguarde</translation>
    </message>
    <message>
        <source>Are you sure you want to go back the home? If you do go back, the scanning results will not be saved.</source>
        <translation>Tem a certeza de que pretende voltar ao início? Se voltar, os resultados da análise não serão guardados.</translation>
    </message>
    <message>
        <source>The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the scan?</source>
        <translation>O dispositivo foi desligado. Volte a ligá-lo e analise-o novamente. Pretende reiniciar a análise?</translation>
    </message>
    <message>
        <source>The device is connected. Would you like to restart the scan?</source>
        <translation>O dispositivo está ligado. Pretende reiniciar a análise?</translation>
    </message>
    <message>
        <source>About Phone Salvage</source>
        <translation>Acerca do Phone Salvage</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferências...</translation>
    </message>
    <message>
        <source>Quit Phone Salvage</source>
        <translation>Sair do Phone Salvage</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Janela</translation>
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
        <translation>Ecrã inteiro</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Phone Salvage Help</source>
        <translation>Ajuda do Phone Salvage</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Comentários</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Procurar atualizações</translation>
    </message>
    <message>
        <source>Website: </source>
        <translation>Site: </translation>
    </message>
    <message>
        <source>Version: %@</source>
        <translation>Versão: %@</translation>
    </message>
    <message>
        <source>Phone Salvage is protected by copyright law. It may be copied and passed on only as its licence allows.</source>
        <translation>O Phone Salvage está protegido pela lei dos direitos de autor. Só pode ser copiado e distribuído nos termos da sua licença.</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>Contacts(%d)</source>
        <translation>Contactos(%d)</translation>
    </message>
    <message>
        <source>Call History(%d)</source>
        <translation>Histórico de chamadas(%d)</translation>
    </message>
    <message>
        <source>Messages(%d)</source>
        <translation>Mensagens(%d)</translation>
    </message>
    <message>
        <source>WhatsApp(%d)</source>
        <translation>WhatsApp(%d)</translation>
    </message>
    <message>
        <source>WhatsApp Attachments(%d)</source>
        <translation>Anexos do WhatsApp(%d)</translation>
    </message>
    <message>
        <source>Gallery(%d)</source>
        <translation>Galeria(%d)</translation>
    </message>
    <message>
        <source>Videos(%d)</source>
        <translation>Vídeos(%d)</translation>
    </message>
    <message>
        <source>Audio(%d)</source>
        <translation>Áudio(%d)</translation>
    </message>
    <message>
        <source>Documents(%d)</source>
        <translation>Documentos(%d)</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Tempo restante:</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>A calcular...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>A parar...</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Recuperar</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Nome do dispositivo:</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Tipo de dispositivo:</translation>
    </message>
    <message>
        <source>Device Version:</source>
        <translation>Versão do dispositivo:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Número de série:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Retomar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>The scanning process can not be resumed at this stage. Are you sure you wish to stop scanning?</source>
        <translation>Não será possível retomar a análise depois. Tem a certeza de que pretende parar a análise?</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Mostrar tudo</translation>
    </message>
    <message>
        <source>Show Only Deleted</source>
        <translation>Mostrar apenas eliminados</translation>
    </message>
    <message>
        <source>Show Only Existed</source>
        <translation>Mostrar apenas existentes</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Pesquisar</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefone</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duração</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Phone Number</source>
        <translation>Número de telefone</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Morada</translation>
    </message>
    <message>
        <source>To: %@</source>
        <translation>Para: %@</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Recebida</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Efetuada</translation>
    </message>
    <message>
        <source>Missed</source>
        <translation>Não atendida</translation>
    </message>
</context>
</TS>
