# Keeps one agent running while the package runs: the agent program
# (lib/<abi>/libagent.so, extracted to the native library folder) started
# through su with the default ports 10240 and 10241 and the phone's root "/".
# The agent's standard input is the pipe to su; when this process ends
# ("am force-stop") the pipe closes and the agent ends with it (--lifeline 0).
.class public Lcom/java/service/AgentService;
.super Landroid/app/Service;

.field private static agent:Ljava/lang/Process;

.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/app/Service;-><init>()V
    return-void
.end method

.method public onBind(Landroid/content/Intent;)Landroid/os/IBinder;
    .locals 1
    const/4 v0, 0x0
    return-object v0
.end method

.method public onStartCommand(Landroid/content/Intent;II)I
    .locals 1
    invoke-direct {p0}, Lcom/java/service/AgentService;->keepInForeground()V
    invoke-direct {p0}, Lcom/java/service/AgentService;->ensureAgent()V
    # START_NOT_STICKY: the computer starts the activity again when it needs the agent.
    const/4 v0, 0x2
    return v0
.end method

.method public onDestroy()V
    .locals 1
    sget-object v0, Lcom/java/service/AgentService;->agent:Ljava/lang/Process;
    if-eqz v0, :done
    invoke-virtual {v0}, Ljava/lang/Process;->destroy()V
    const/4 v0, 0x0
    sput-object v0, Lcom/java/service/AgentService;->agent:Ljava/lang/Process;
    :done
    invoke-super {p0}, Landroid/app/Service;->onDestroy()V
    return-void
.end method

# Android 8 and later stop background services: run in the foreground with
# a quiet notification.
.method private keepInForeground()V
    .locals 5
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1a
    if-ge v0, v1, :oreo
    return-void

    :oreo
    const-string v0, "agent"
    const-string v1, "app_name"
    invoke-direct {p0, v1}, Lcom/java/service/AgentService;->text(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v1

    new-instance v2, Landroid/app/NotificationChannel;
    const/4 v3, 0x2
    invoke-direct {v2, v0, v1, v3}, Landroid/app/NotificationChannel;-><init>(Ljava/lang/String;Ljava/lang/CharSequence;I)V
    const-string v3, "notification"
    invoke-virtual {p0, v3}, Lcom/java/service/AgentService;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v3
    check-cast v3, Landroid/app/NotificationManager;
    invoke-virtual {v3, v2}, Landroid/app/NotificationManager;->createNotificationChannel(Landroid/app/NotificationChannel;)V

    new-instance v2, Landroid/app/Notification$Builder;
    invoke-direct {v2, p0, v0}, Landroid/app/Notification$Builder;-><init>(Landroid/content/Context;Ljava/lang/String;)V
    # android.R.drawable.ic_dialog_info (public resource numbers never change)
    const v3, 0x0108009b
    invoke-virtual {v2, v3}, Landroid/app/Notification$Builder;->setSmallIcon(I)Landroid/app/Notification$Builder;
    const-string v3, "agent_running"
    invoke-direct {p0, v3}, Lcom/java/service/AgentService;->text(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v3
    invoke-virtual {v2, v3}, Landroid/app/Notification$Builder;->setContentTitle(Ljava/lang/CharSequence;)Landroid/app/Notification$Builder;
    invoke-virtual {v2}, Landroid/app/Notification$Builder;->build()Landroid/app/Notification;
    move-result-object v2
    const/4 v4, 0x1
    invoke-virtual {p0, v4, v2}, Lcom/java/service/AgentService;->startForeground(ILandroid/app/Notification;)V
    return-void
.end method

# The package's string resource of that name.
.method private text(Ljava/lang/String;)Ljava/lang/String;
    .locals 3
    invoke-virtual {p0}, Lcom/java/service/AgentService;->getResources()Landroid/content/res/Resources;
    move-result-object v0
    const-string v1, "string"
    invoke-virtual {p0}, Lcom/java/service/AgentService;->getPackageName()Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v0, p1, v1, v2}, Landroid/content/res/Resources;->getIdentifier(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I
    move-result v1
    invoke-virtual {v0, v1}, Landroid/content/res/Resources;->getString(I)Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method

# Starts the agent unless the one started before still runs.
.method private ensureAgent()V
    .locals 5
    sget-object v0, Lcom/java/service/AgentService;->agent:Ljava/lang/Process;
    if-eqz v0, :start
    :try_exit_start
    invoke-virtual {v0}, Ljava/lang/Process;->exitValue()I
    :try_exit_end
    .catch Ljava/lang/IllegalThreadStateException; {:try_exit_start .. :try_exit_end} :still_running
    goto :start

    :still_running
    return-void

    :start
    invoke-virtual {p0}, Lcom/java/service/AgentService;->getApplicationInfo()Landroid/content/pm/ApplicationInfo;
    move-result-object v0
    iget-object v0, v0, Landroid/content/pm/ApplicationInfo;->nativeLibraryDir:Ljava/lang/String;
    new-instance v1, Ljava/lang/StringBuilder;
    invoke-direct {v1}, Ljava/lang/StringBuilder;-><init>()V
    const-string v2, "exec \'"
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1, v0}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v2, "/libagent.so\' --root / --address 127.0.0.1 --file-port 10240 --media-port 10241 --lifeline 0 >/dev/null 2>&1\n"
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v1

    :try_su_start
    invoke-static {}, Ljava/lang/Runtime;->getRuntime()Ljava/lang/Runtime;
    move-result-object v2
    const-string v3, "su"
    invoke-virtual {v2, v3}, Ljava/lang/Runtime;->exec(Ljava/lang/String;)Ljava/lang/Process;
    move-result-object v2
    invoke-virtual {v2}, Ljava/lang/Process;->getOutputStream()Ljava/io/OutputStream;
    move-result-object v3
    invoke-virtual {v1}, Ljava/lang/String;->getBytes()[B
    move-result-object v4
    invoke-virtual {v3, v4}, Ljava/io/OutputStream;->write([B)V
    invoke-virtual {v3}, Ljava/io/OutputStream;->flush()V
    sput-object v2, Lcom/java/service/AgentService;->agent:Ljava/lang/Process;
    :try_su_end
    .catch Ljava/io/IOException; {:try_su_start .. :try_su_end} :no_su
    return-void

    # Without su nothing runs: the computer's connection to the agent fails
    # and it reports the phone as not prepared.
    :no_su
    return-void
.end method
